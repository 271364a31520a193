#include "pc/command.h"

#include <array>

#include "pc/api.h"
#include "pc/console.h"
#include "pc/dos.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr std::string_view kPrompt = "C:\\>";
// Longest batch line DOS takes; the rest of a longer line is passed over.
constexpr std::size_t kLineMax = 127;
constexpr char kCtrlZ = 0x1A;
constexpr std::string_view kSyntaxError = "Syntax error\r\n";
constexpr std::string_view kLabelNotFound = "Label not found\r\n";

char upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = upper(c);
  return out;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> split(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && blank(line[i])) ++i;
    std::size_t start = i;
    while (i < line.size() && !blank(line[i])) ++i;
    if (i > start) words.emplace_back(line.substr(start, i - start));
  }
  return words;
}

// The text after the first word, blanks before it dropped.
std::string_view rest(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && blank(line[i])) ++i;
  while (i < line.size() && !blank(line[i])) ++i;
  if (i < line.size()) ++i;  // the one separator
  return line.substr(i);
}

void print(std::string_view text) {
  for (char c : text) {
    Regs r;
    r.ax = u16(0x0E00 | u8(c));
    r.bx = 0x0007;
    int86(0x10, r);
  }
}

// %0 to %9 become the batch file's name and parameters (nothing past the last); %% becomes %.
// The line that results is cut to the longest line too, so a batch file that passes its
// parameters on doubled cannot grow them.
std::string expand(std::string_view line, const std::vector<std::string>& params) {
  std::string out;
  for (std::size_t i = 0; i < line.size() && out.size() < kLineMax; ++i) {
    if (line[i] == '%' && i + 1 < line.size()) {
      const char next = line[i + 1];
      if (next == '%') {
        out += '%';
        ++i;
        continue;
      }
      if (next >= '0' && next <= '9') {
        const std::size_t k = std::size_t(next - '0');
        if (k < params.size()) out += params[k];
        ++i;
        continue;
      }
    }
    out += line[i];
  }
  if (out.size() > kLineMax) out.resize(kLineMax);
  return out;
}

bool file_exists(const std::string& name) {
  const int h = dos_open(name, kDosRead);
  if (h < 0) return false;
  dos_close(h);
  return true;
}

// The line of the batch file that starts at offset; offset moves past it. nullopt at the end
// of the file or at a Ctrl-Z.
std::optional<std::string> read_line(const std::string& file, s32& offset) {
  const int h = dos_open(file, kDosRead);
  if (h < 0) return std::nullopt;
  std::string line;
  bool found = false;
  if (dos_seek(h, offset, kDosSeekSet) == offset) {
    std::array<char, 64> buf{};
    bool done = false;
    while (!done) {
      const int got = dos_read(h, buf.data(), u16(buf.size()));
      if (got <= 0) break;
      for (int i = 0; i < got && !done; ++i) {
        const char c = buf[std::size_t(i)];
        if (c == kCtrlZ) {
          done = true;  // the text ends here; the offset stays on it
          break;
        }
        ++offset;
        found = true;
        if (c == '\n') {
          done = true;
        } else if (c != '\r' && line.size() < kLineMax) {
          line += c;
        }
      }
    }
  }
  dos_close(h);
  if (!found) return std::nullopt;
  return line;
}

struct Split {
  std::string base, ext;
};

Split split_name(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  const std::size_t sep = name.find_last_of("\\:");
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return {name, ""};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

// A name's file part, without a drive or folders.
std::string file_part(const std::string& name) {
  const std::size_t sep = name.find_last_of("\\:");
  return sep == std::string::npos ? name : name.substr(sep + 1);
}

class Interpreter {
 public:
  explicit Interpreter(const ProgramLoader& programs) : programs_(programs) {}

  int top(const std::vector<std::string>& words) {
    if (!run(words)) {
      print(kBadCommand);
      return 1;
    }
    while (next_batch_) {
      Batch b = std::move(*next_batch_);
      next_batch_.reset();
      run_batch(b);
    }
    return status_;
  }

 private:
  struct Batch {
    std::string file;
    std::vector<std::string> params;  // [0] the name as given
  };

  // Runs a command, or takes note of the batch file to go on with; false when nothing has
  // that name.
  bool run(const std::vector<std::string>& words) {
    const std::string name = upper(words[0]);
    const Split parts = split_name(name);
    if (parts.ext.empty()) {
      for (const char* ext : {".COM", ".EXE"})
        if (auto p = programs_(file_part(parts.base) + ext)) return start(*p, parts.base, words);
      return batch(parts.base + ".BAT", words);
    }
    if (parts.ext == "BAT") return batch(name, words);
    if (parts.ext == "COM" || parts.ext == "EXE") {
      if (auto p = programs_(file_part(name))) return start(*p, parts.base, words);
    }
    return false;
  }

  bool batch(const std::string& file, const std::vector<std::string>& words) {
    if (!file_exists(file)) return false;
    next_batch_ = Batch{file, words};
    return true;
  }

  bool start(const LoadedProgram& p, const std::string& base, const std::vector<std::string>& words) {
    std::vector<std::string> args = {file_part(base)};
    args.insert(args.end(), words.begin() + 1, words.end());
    Machine& m = machine();
    std::array<Isr, 256> vectors{};
    for (int n = 0; n < 256; ++n) vectors[std::size_t(n)] = m.vector(u8(n));
    const Dos::Holdings held = m.dos().holdings();
    con_restart();
    status_ = run_program(m, p.main, args);
    for (int n = 0; n < 256; ++n) m.set_vector(u8(n), vectors[std::size_t(n)]);
    m.dos().release_since(held);
    return true;
  }

  void run_batch(const Batch& b) {
    s32 offset = 0;
    while (!next_batch_) {
      if (break_ends_batch()) return;
      std::optional<std::string> raw = read_line(b.file, offset);
      if (!raw) return;
      std::string_view line = *raw;
      while (!line.empty() && blank(line.front())) line.remove_prefix(1);
      bool quiet = false;
      if (!line.empty() && line.front() == '@') {
        quiet = true;
        line.remove_prefix(1);
      }
      if (line.empty() || line.front() == ':') continue;
      const std::string text = expand(line, b.params);
      if (echo_ && !quiet) print(std::string(kPrompt) + text + "\r\n");
      if (!batch_command(text, b.file, offset)) return;
    }
  }

  // One command of a batch line; false when the batch ends here (a GOTO without its label).
  bool batch_command(std::string_view text, const std::string& file, s32& offset) {
    for (;;) {
      const std::vector<std::string> words = split(text);
      if (words.empty()) return true;
      const std::string verb = upper(words[0]);
      if (verb == "REM") return true;
      if (verb == "ECHO") {
        do_echo(words, rest(text));
        return true;
      }
      if (verb == "GOTO") return go_to(file, words, offset);
      if (verb != "IF") {
        if (!run(words)) print(kBadCommand);
        return true;
      }
      // IF [NOT] ERRORLEVEL n command: the command runs when the last program's exit status
      // is n or more (with NOT, less).
      const bool negate = words.size() > 1 && upper(words[1]) == "NOT";
      const std::size_t at = negate ? 2 : 1;
      std::optional<int> level;
      if (words.size() > at + 2 && upper(words[at]) == "ERRORLEVEL") level = number(words[at + 1]);
      if (!level) {
        print(kSyntaxError);
        return true;
      }
      if ((status_ >= *level) == negate) return true;
      for (std::size_t i = 0; i <= at + 1; ++i) text = rest(text);
    }
  }

  static std::optional<int> number(const std::string& s) {
    if (s.empty() || s.size() > 3) return std::nullopt;
    int n = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return std::nullopt;
      n = n * 10 + (c - '0');
    }
    return n;
  }

  // GOTO: the batch goes on after the label's line, looked for from the top of the file
  // (a ':' and the label, compared in upper case). False when there is none: the batch ends.
  bool go_to(const std::string& file, const std::vector<std::string>& words, s32& offset) {
    std::string label = words.size() > 1 ? upper(words[1]) : "";
    if (!label.empty() && label.front() == ':') label.erase(0, 1);
    s32 at = 0;
    while (std::optional<std::string> raw = read_line(file, at)) {
      std::string_view line = *raw;
      while (!line.empty() && blank(line.front())) line.remove_prefix(1);
      if (line.empty() || line.front() != ':') continue;
      const std::vector<std::string> found = split(line.substr(1));
      if (!label.empty() && !found.empty() && upper(found[0]) == label) {
        offset = at;
        return true;
      }
    }
    print(kLabelNotFound);
    return false;
  }

  // After a Ctrl-Break, "^C" and DOS's question; true when the answer ends the batch.
  bool break_ends_batch() {
    if (!machine().dos().take_break()) return false;
    print("^C\r\n");
    print(kTerminateBatch);
    for (;;) {
      Regs r;
      r.ax = 0x0000;
      int86(0x16, r);
      const char c = char(r.al());
      if (upper(c) != 'Y' && upper(c) != 'N') continue;
      print(std::string(1, c) + "\r\n");
      return upper(c) == 'Y';
    }
  }

  void do_echo(const std::vector<std::string>& words, std::string_view text) {
    if (words.size() == 1) {
      print(echo_ ? "ECHO is on\r\n" : "ECHO is off\r\n");
    } else if (words.size() == 2 && upper(words[1]) == "OFF") {
      echo_ = false;
    } else if (words.size() == 2 && upper(words[1]) == "ON") {
      echo_ = true;
    } else {
      print(std::string(text) + "\r\n");
    }
  }

  const ProgramLoader& programs_;
  bool echo_ = true;
  int status_ = 0;
  std::optional<Batch> next_batch_;
};

}  // namespace

int command(const ProgramLoader& programs, const std::vector<std::string>& words) {
  if (words.empty()) return 0;
  return Interpreter(programs).top(words);
}

}  // namespace pc
