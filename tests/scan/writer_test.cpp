// The output cut into blocks of whole lines: every block ends at a line end
// and fits the block size (a pipe takes such a write whole or not at all),
// unless one line alone is longer; blocks are as full as whole lines allow;
// nothing is lost, doubled or reordered, however the text comes in pieces.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scan/writer.hpp"

namespace shower {
namespace {

std::vector<std::string> blocksOf(const std::vector<std::string>& pieces, size_t size) {
  std::vector<std::string> blocks;
  LineBlocks out([&](std::string_view b) { blocks.emplace_back(b); }, size);
  for (const std::string& p : pieces) out.add(p);
  out.flush();
  return blocks;
}

// The length of the first line of text (with its line end), or all of it.
size_t firstLine(std::string_view text) {
  const size_t end = text.find('\n');
  return end == std::string_view::npos ? text.size() : end + 1;
}

void expectWholeFullBlocks(const std::vector<std::string>& pieces, size_t size) {
  std::string all;
  for (const std::string& p : pieces) all += p;
  const std::vector<std::string> blocks = blocksOf(pieces, size);
  std::string joined;
  for (size_t k = 0; k < blocks.size(); ++k) {
    const std::string& b = blocks[k];
    SCOPED_TRACE(testing::Message() << "block " << k << " of " << blocks.size() << ": " << b.size() << " bytes");
    ASSERT_FALSE(b.empty());
    const bool last = k + 1 == blocks.size();
    // Only the text after the input's last line end may go out without one.
    if (!last || all.back() == '\n') {
      EXPECT_EQ(b.back(), '\n');
    }
    // At most the block size, unless the block is one line longer than that.
    if (b.size() > size) {
      EXPECT_EQ(firstLine(b), b.size());
    }
    // As full as whole lines allow: the next line would not have fitted.
    if (!last) {
      EXPECT_GT(b.size() + firstLine(blocks[k + 1]), size);
    }
    joined += b;
  }
  EXPECT_EQ(joined, all);
}

TEST(LineBlocks, WholeLinesInFullBlocks) {
  const std::string record(40, 'r');
  const struct {
    const char* what;
    std::vector<std::string> pieces;
    size_t size;
  } cases[] = {
      {"short lines, one piece each", std::vector<std::string>(50, record + "\n"), 100},
      {"the lines of many records in one piece", {[&] {
                                                    std::string s;
                                                    for (int k = 0; k < 300; ++k) s += record + "\n";
                                                    return s;
                                                  }()},
       4096},
      {"a line of exactly the block size", {std::string(99, 'x') + "\n", "a\n", std::string(99, 'y') + "\n"}, 100},
      {"a line one byte longer than a block", {"a\n", std::string(100, 'x') + "\n", "b\n"}, 100},
      {"a long line between short ones, in one piece",
       {"a\nb\n" + std::string(350, 'x') + "\nc\nd\n"}, 100},
      {"lines cut across pieces", {"ab", "c\nde", "f\n", "", "g", std::string(150, 'h'), "\ni\n"}, 64},
      {"text after the last line end", {"a\nb\n", "no end"}, 3},
      {"empty lines", {"\n\n\n\n\n\n\n\n"}, 3},
      {"blocks of one byte", {"a\n\nbc\n"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    expectWholeFullBlocks(c.pieces, c.size);
  }
}

// Records of every length up to a few blocks, in pieces of every size: the
// same properties.
TEST(LineBlocks, RecordsOfAnyLengthInPiecesOfAnySize) {
  std::mt19937 random(20260101);
  for (const size_t size : {16u, 512u, 4096u}) {
    SCOPED_TRACE(size);
    std::string text;
    while (text.size() < 40 * size) {
      text += std::string(std::uniform_int_distribution<size_t>(0, 3 * size)(random), 'x');
      text += '\n';
    }
    std::vector<std::string> pieces;
    for (size_t at = 0; at < text.size();) {
      const size_t n = std::min(text.size() - at, std::uniform_int_distribution<size_t>(0, 2 * size)(random));
      pieces.push_back(text.substr(at, n));
      at += n;
    }
    expectWholeFullBlocks(pieces, size);
  }
}

// A block that out refuses is not handed out again by the flush after.
TEST(LineBlocks, ABlockRefusedIsNotHandedOutAgain) {
  std::vector<std::string> blocks;
  bool refuse = true;
  LineBlocks out(
      [&](std::string_view b) {
        if (refuse) throw std::runtime_error("disk full");
        blocks.emplace_back(b);
      },
      8);
  EXPECT_THROW(out.add("12345\n6789\n"), std::runtime_error);
  refuse = false;
  out.flush();
  out.add("ab\n");
  out.flush();
  std::string joined;
  for (const std::string& b : blocks) joined += b;
  EXPECT_EQ(joined.find("12345"), std::string::npos) << joined;
  EXPECT_EQ(joined.substr(joined.size() - 3), "ab\n");
}

}  // namespace
}  // namespace shower
