// Readable, stable names for the rows of parameterised tests. A row names
// itself with a `name` field or a Name() member; RowNames gives GoogleTest
// that name for the case, and PrintTo prints it where ctest lists the
// parameter (instead of a dump of the row's bytes, which differs from run
// to run). A test file makes PrintTo visible next to its row types with
// `using zk_test::PrintTo;`.
#pragma once

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <string_view>

namespace zk_test {

template <class Row>
concept NamedRow = requires(const Row& row) {
  { row.name } -> std::convertible_to<std::string_view>;
}
|| requires(const Row& row) {
  { row.Name() } -> std::convertible_to<std::string>;
};

template <NamedRow Row>
std::string RowName(const Row& row) {
  if constexpr (requires { row.Name(); }) {
    return std::string(row.Name());
  } else {
    return std::string(std::string_view(row.name));
  }
}

struct RowNames {
  template <class Row>
  std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
    return RowName(info.param);
  }
};

// A number as a name may hold it: "12", "Minus3".
inline std::string NumberName(long long n) {
  return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
}

// Cases that are plain numbers: the number after a word ("Size2",
// "OffsetMinus1").
struct NumberNames {
  const char* word;
  template <class Number>
  std::string operator()(const ::testing::TestParamInfo<Number>& info) const {
    return word + NumberName(static_cast<long long>(info.param));
  }
};

template <NamedRow Row>
void PrintTo(const Row& row, std::ostream* os) {
  *os << RowName(row);
}

}  // namespace zk_test
