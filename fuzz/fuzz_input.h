#pragma once

// Splits a fuzzer's byte string into the small typed values that the
// targets feed to the routines under test. Reads past the end yield zeros
// and empty texts, so every byte string is a valid input.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pctdiff::fuzz {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return at_ >= size_; }
  std::size_t remaining() const { return size_ - at_; }

  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

  // A value in [low, high], taken from one byte.
  int small(int low, int high) {
    const int span = high - low + 1;
    return low + static_cast<int>(byte()) % span;
  }

  std::int32_t int32() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = (bits << 8) | byte();
    std::int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // Any single-precision bit pattern: NaNs, infinities and subnormals too.
  float anyFloat() {
    const std::int32_t bits = int32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // A text whose length (0..maxLength) comes from the input; the text ends
  // early when the input does.
  std::string text(std::size_t maxLength) {
    std::size_t length = (static_cast<std::size_t>(byte()) << 8) | byte();
    length %= maxLength + 1;
    if (length > remaining()) length = remaining();
    std::string result(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return result;
  }

  // Everything that is left.
  std::string_view rest() {
    std::string_view result(reinterpret_cast<const char*>(data_ + at_), remaining());
    at_ = size_;
    return result;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Ends the process with a message when an invariant of the routine under
// test does not hold; the fuzzer records the input as a crash.
[[noreturn]] void invariantFailed(const char* what);

}  // namespace pctdiff::fuzz
