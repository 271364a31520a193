#include "host/sdl_display.h"

#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace host {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // glGetString(GL_RENDERER)

// An OpenGL renderer that draws on the processor (Mesa's llvmpipe, softpipe, swrast) costs
// more than drawing into the window ourselves.
bool draws_in_software(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return true;
  if (info.flags & SDL_RENDERER_SOFTWARE) return true;
  if (std::string_view(info.name).substr(0, 6) != "opengl") return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* text = get_string ? get_string(kGlRenderer) : nullptr;
  if (!text) return false;
  std::string_view name(reinterpret_cast<const char*>(text));
  for (std::string_view soft : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (name.find(soft) != std::string_view::npos) return true;
  return false;
}

// OpenGL needs a graphics device (a DRM node, or the one of the proprietary driver); without
// one it could only draw on the processor, and trying it would load its libraries for nothing
// (tens of megabytes kept in memory).
bool has_graphics_device() {
  std::error_code error;
  return std::filesystem::exists("/dev/dri", error) || std::filesystem::exists("/dev/nvidia0", error);
}

// Through an SDL renderer: the picture is a streaming texture the renderer scales.
class RendererDisplay : public SdlDisplay {
 public:
  explicit RendererDisplay(SDL_Renderer* renderer) : renderer_(renderer) {}
  ~RendererDisplay() override {
    if (texture_) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
  }

  void show(const pc::Frame& picture, Rect changed, bool whole) override {
    if (picture.width <= 0 || picture.height <= 0) {
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      SDL_RenderPresent(renderer_);
      return;
    }
    if (!texture_ || texture_w_ != picture.width || texture_h_ != picture.height) {
      if (texture_) SDL_DestroyTexture(texture_);
      // 32-bit pixels go in as they are; 24-bit ones SDL would convert itself.
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                   picture.width, picture.height);
      texture_w_ = picture.width;
      texture_h_ = picture.height;
      if (!texture_) return;
      whole = true;
    }
    if (whole) changed = {0, 0, picture.width, picture.height};
    if (changed.h > 0) upload(picture, changed.y, changed.y + changed.h);
    copy();
    SDL_RenderPresent(renderer_);
  }

  pc::Frame read() override {
    copy();  // what was presented is gone from the drawing buffer
    pc::Frame shot;
    SDL_GetRendererOutputSize(renderer_, &shot.width, &shot.height);
    shot.rgb.resize(size_t(shot.width) * size_t(shot.height) * 3);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, shot.rgb.data(), shot.width * 3) != 0)
      throw std::runtime_error(std::string("cannot read the window: ") + SDL_GetError());
    return shot;
  }

  const char* name() const override { return "renderer"; }

 private:
  void upload(const pc::Frame& picture, int first, int last) {
    SDL_Rect area{0, first, picture.width, last - first};
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture_, &area, &pixels, &pitch) != 0) return;
    for (int y = first; y < last; ++y) {
      auto* out = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + std::ptrdiff_t(y - first) * pitch);
      const pc::u8* in = &picture.rgb[size_t(y) * size_t(picture.width) * 3];
      for (int x = 0; x < picture.width; ++x, in += 3) out[x] = Uint32(in[0]) << 16 | Uint32(in[1]) << 8 | in[2];
    }
    SDL_UnlockTexture(texture_);
  }

  void copy() {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    if (!texture_) return;
    int out_w = 0, out_h = 0;
    SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
    Rect r = letterbox(out_w, out_h, texture_w_);
    SDL_Rect dest{r.x, r.y, r.w, r.h};
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
  }

  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
};

// Straight into the window's surface, scaled by nearest neighbour; only the window pixels
// that show the changed part are drawn and sent.
class SurfaceDisplay : public SdlDisplay {
 public:
  explicit SurfaceDisplay(SDL_Window* window) : window_(window) {}

  void show(const pc::Frame& picture, Rect changed, bool whole) override {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return;
    if (surface != surface_ || surface->w != out_w_ || surface->h != out_h_ || picture.width != picture_w_ ||
        picture.height != picture_h_)
      whole = true;
    surface_ = surface;
    out_w_ = surface->w;
    out_h_ = surface->h;
    picture_w_ = picture.width;
    picture_h_ = picture.height;
    if (whole) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
      changed = {0, 0, picture.width, picture.height};
    }
    if (picture.width <= 0 || picture.height <= 0) {
      SDL_UpdateWindowSurface(window_);
      return;
    }
    const Rect r = letterbox(out_w_, out_h_, picture.width);
    const Span xs = scaled_span(changed.x, changed.x + changed.w, picture.width, r.w);
    const Span ys = scaled_span(changed.y, changed.y + changed.h, picture.height, r.h);
    if (xs.first < xs.last && ys.first < ys.last) draw(picture, r, xs, ys);
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else if (xs.first < xs.last && ys.first < ys.last) {
      SDL_Rect area{r.x + xs.first, r.y + ys.first, xs.last - xs.first, ys.last - ys.first};
      SDL_UpdateWindowSurfaceRects(window_, &area, 1);
    }
  }

  pc::Frame read() override {
    pc::Frame shot;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) throw std::runtime_error(std::string("cannot read the window: ") + SDL_GetError());
    shot.resize(surface->w, surface->h);
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    for (int y = 0; y < surface->h; ++y)
      for (int x = 0; x < surface->w; ++x) {
        const Uint8* p = static_cast<const Uint8*>(surface->pixels) + std::ptrdiff_t(y) * surface->pitch +
                         x * surface->format->BytesPerPixel;
        Uint32 v = 0;
        std::memcpy(&v, p, surface->format->BytesPerPixel);
        Uint8* out = &shot.rgb[(size_t(y) * size_t(surface->w) + size_t(x)) * 3];
        SDL_GetRGB(v, surface->format, &out[0], &out[1], &out[2]);
      }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    return shot;
  }

  const char* name() const override { return "window surface"; }

 private:
  // Window pixels [xs) x [ys) of the picture area r. Each picture row is turned into the
  // window's pixel format once; window rows showing the same picture row are copies.
  void draw(const pc::Frame& picture, Rect r, Span xs, Span ys) {
    SDL_Surface* s = surface_;
    const SDL_PixelFormat* f = s->format;
    const int bytes = f->BytesPerPixel;
    const size_t width = size_t(xs.last - xs.first) * size_t(bytes);
    columns_.resize(size_t(xs.last - xs.first));
    for (int x = xs.first; x < xs.last; ++x)
      columns_[size_t(x - xs.first)] = int(std::int64_t(x) * picture.width / r.w);
    if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
    const Uint8* previous = nullptr;
    int previous_py = -1;
    for (int y = ys.first; y < ys.last; ++y) {
      const int py = int(std::int64_t(y) * picture.height / r.h);
      Uint8* out = static_cast<Uint8*>(s->pixels) + std::ptrdiff_t(r.y + y) * s->pitch +
                   std::ptrdiff_t(r.x + xs.first) * bytes;
      if (py == previous_py) {
        std::memcpy(out, previous, width);
        continue;
      }
      const pc::u8* row = &picture.rgb[size_t(py) * size_t(picture.width) * 3];
      for (size_t i = 0; i < columns_.size(); ++i) {
        const pc::u8* in = row + size_t(columns_[i]) * 3;
        const Uint32 v = bytes == 4 ? pixel32(f, in) : SDL_MapRGB(f, in[0], in[1], in[2]);
        std::memcpy(out + i * size_t(bytes), &v, size_t(bytes));
      }
      previous = out;
      previous_py = py;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  }

  static Uint32 pixel32(const SDL_PixelFormat* f, const pc::u8* rgb) {
    return Uint32(rgb[0] >> f->Rloss) << f->Rshift | Uint32(rgb[1] >> f->Gloss) << f->Gshift |
           Uint32(rgb[2] >> f->Bloss) << f->Bshift | f->Amask;
  }

  SDL_Window* window_;
  std::vector<int> columns_;  // the picture column each window column of the area shows
  SDL_Surface* surface_ = nullptr;
  int out_w_ = 0, out_h_ = 0, picture_w_ = 0, picture_h_ = 0;
};

}  // namespace

std::unique_ptr<SdlDisplay> SdlDisplay::open(SDL_Window* window) {
  SDL_Renderer* renderer = has_graphics_device() ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (renderer && !draws_in_software(renderer)) return std::make_unique<RendererDisplay>(renderer);
  if (renderer) SDL_DestroyRenderer(renderer);
  // The window's surface must not be drawn through a renderer of its own either.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (!SDL_GetWindowSurface(window)) throw std::runtime_error(SDL_GetError());
  return std::make_unique<SurfaceDisplay>(window);
}

}  // namespace host
