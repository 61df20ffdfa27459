// What a bounded read's result says, on every host.
#include "host/bounded_file.hpp"

#include <cerrno>
#include <cstring>

namespace pc::host {

std::string FileReadProblem(FileRead result, std::size_t maxBytes) {
  switch (result) {
    case FileRead::Read:
      return "";
    case FileRead::NotRegular:
      return "not a regular file";
    case FileRead::TooLarge:
      return "larger than " + std::to_string(maxBytes) + " bytes";
    case FileRead::Missing:
    case FileRead::Failed:
      break;
  }
  return std::strerror(errno);
}

}  // namespace pc::host
