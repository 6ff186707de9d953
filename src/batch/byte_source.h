#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>

namespace pctdiff::batch {

// The bytes of a file, read in blocks.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to `size` bytes into `into` and returns how many; 0 only at
  // the end. Throws InputProblem ("NAME: ...") for a read error, and for a
  // compressed file that is truncated or corrupt (never quoting its bytes).
  virtual std::size_t read(char* into, std::size_t size) = 0;
};

// The bytes of a stream; a read error is "NAME: the file cannot be read".
std::unique_ptr<ByteSource> streamSource(std::istream& in, const std::string& name);

// The bytes of the file at `path`, as `pctdiff analyse` names its inputs:
// "-" is standard input, and a path ending in ".gz" a gzip file read
// through zlib. Standard input may be gzip-compressed or not (zlib tells
// them apart by the first bytes). `option` names the option for an error
// (empty for the study file). Throws InputProblem ("[OPTION: ]cannot open
// PATH: REASON") when the file cannot be opened.
std::unique_ptr<ByteSource> openSource(const std::string& path, const std::string& option);

// The path that names standard input.
inline constexpr const char* kStandardInput = "-";

}  // namespace pctdiff::batch
