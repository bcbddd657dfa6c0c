// What the benchmarks share: milliseconds, the median of their samples and the prose they time.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// A duration in milliseconds, with its fraction.
template <class Rep, class Period>
double Ms(std::chrono::duration<Rep, Period> d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The median of `values`: the middle one, or for an even count the mean of the two middle
// ones (as bench/startup_compare.sh takes it); 0 when there are none.
inline double Median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const std::size_t half = values.size() / 2;
  return values.size() % 2 == 1 ? values[half] : (values[half - 1] + values[half]) / 2;
}

namespace prose {

inline constexpr std::size_t kLineWidth = 70;

inline constexpr std::array<std::string_view, 96> kWords{
    "the", "of", "and", "a", "to", "in", "is", "was", "that", "for", "it", "with", "as", "his",
    "on", "be", "at", "by", "had", "not", "are", "but", "from", "or", "have", "an", "they",
    "which", "one", "you", "were", "her", "all", "she", "there", "would", "their", "we", "him",
    "been", "has", "when", "who", "will", "more", "no", "if", "out", "so", "said", "what", "up",
    "its", "about", "into", "than", "them", "can", "only", "other", "new", "some", "could",
    "time", "these", "two", "may", "then", "do", "first", "any", "my", "now", "such", "like",
    "river", "morning", "letter", "window", "quietly", "garden", "remembered", "across",
    "village", "station", "winter", "carried", "lantern", "harbour", "slowly", "answered",
    "mountain", "beneath", "travellers", "promise", "kitchen"};

// A small deterministic generator, so every run times the same text.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15ull;
  std::uint32_t Next(std::uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<std::uint32_t>(state % bound);
  }
};

}  // namespace prose

// English-like prose of exactly `bytes` bytes, the same on every run: sentences of 4 to 17
// words with commas, `lineEnd` before a line would pass 70 characters, now and then a
// blank line.
inline std::string MakeProse(std::size_t bytes, std::string_view lineEnd = "\n") {
  prose::Random random;
  std::string text;
  text.reserve(bytes + 128);
  std::size_t column = 0;
  while (text.size() < bytes) {
    const std::uint32_t words = 4 + random.Next(14);
    for (std::uint32_t i = 0; i < words; ++i) {
      std::string word(prose::kWords[random.Next(prose::kWords.size())]);
      if (i == 0) word[0] = static_cast<char>(word[0] - 'a' + 'A');
      if (i + 1 == words) word += ".?!."[random.Next(4)];
      else if (random.Next(9) == 0) word += ',';
      if (column + 1 + word.size() > prose::kLineWidth) {
        text += lineEnd;
        column = 0;
        if (random.Next(12) == 0) text += lineEnd;
      } else if (column != 0) {
        text += ' ';
        ++column;
      }
      text += word;
      column += word.size();
    }
  }
  text.resize(bytes);
  return text;
}

}  // namespace bench
