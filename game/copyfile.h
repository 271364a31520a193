// File copy.
#pragma once

namespace rysa {

void copyfile(const char* src, const char* dst);

}  // namespace rysa
