// The keyword search 32 positions at a time. Needs AVX2: only a processor
// that has it may run this search (have_avx2), and only these functions are
// compiled for it (target("avx2")), the rest of the program not. Built on
// x86-64 only; on other machines this file holds nothing.
#include "filter/event_keyword.h"

#if defined(__SSE2__)

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "internal/keyword_candidates.h"
#include "internal/keyword_match.h"

namespace tarnwick {

using namespace keyword_match;

namespace {

// Teddy, after the multi-literal search of Hyperscan: the first two bytes of
// the keywords are shared out among eight buckets, and a position is a
// candidate for a bucket when the low and high halves of its byte and of the
// byte after it are each those of some keyword of that bucket. Four table
// lookups (vpshufb) a byte pair give, 32 positions at a time, the buckets
// each may start. The buckets are given by the keywords' first two bytes,
// grouped so that few other pairs get through.
constexpr int kBuckets = 8;
constexpr std::array<std::string_view, kBuckets> kBucketPairs = {
    "BA", "GhCh", "DoLoNo", "DeRe", "EnIn", "UpEx", "Sy", "Ca",
};

// The bucket of the keyword, by its first two bytes; kBuckets for none.
constexpr int bucket_of(std::string_view keyword) {
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    const std::string_view pairs = kBucketPairs[bucket];
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
      if (keyword.substr(0, 2) == pairs.substr(at, 2)) return bucket;
    }
  }
  return kBuckets;
}

constexpr std::array<unsigned char, kKeywordCount> kBucketOf = [] {
  std::array<unsigned char, kKeywordCount> buckets{};
  for (int k = 0; k < kKeywordCount; ++k) {
    buckets[k] = static_cast<unsigned char>(bucket_of(kEventKeywordTexts[k]));
  }
  return buckets;
}();

constexpr bool every_keyword_in_a_bucket() {
  return std::ranges::all_of(kBucketOf, [](unsigned char bucket) { return bucket < kBuckets; });
}
static_assert(every_keyword_in_a_bucket(), "a keyword's first two bytes are in no bucket");

constexpr bool every_pair_a_keywords() {
  return std::ranges::all_of(kBucketPairs, [](std::string_view pairs) {
    for (std::size_t at = 0; at + 1 < pairs.size(); at += 2) {
      const std::string_view pair = pairs.substr(at, 2);
      if (std::ranges::none_of(kEventKeywordTexts, [&](std::string_view keyword) {
            return keyword.substr(0, 2) == pair;
          })) {
        return false;
      }
    }
    return pairs.size() % 2 == 0;
  });
}
static_assert(every_pair_a_keywords(), "a bucket holds a pair that begins no keyword");

// For each half (low, high) of each byte (first, second) of a pair, the
// buckets whose keywords have that value there.
struct NibbleTables {
  unsigned char first_low[16] = {};
  unsigned char first_high[16] = {};
  unsigned char second_low[16] = {};
  unsigned char second_high[16] = {};
};

constexpr NibbleTables make_nibble_tables() {
  NibbleTables tables;
  for (int k = 0; k < kKeywordCount; ++k) {
    const auto bit = static_cast<unsigned char>(1u << kBucketOf[k]);
    const auto first = static_cast<unsigned char>(kEventKeywordTexts[k][0]);
    const auto second = static_cast<unsigned char>(kEventKeywordTexts[k][1]);
    tables.first_low[first & 0x0F] |= bit;
    tables.first_high[first >> 4] |= bit;
    tables.second_low[second & 0x0F] |= bit;
    tables.second_high[second >> 4] |= bit;
  }
  return tables;
}

constexpr NibbleTables kNibbles = make_nibble_tables();

__attribute__((target("avx2"))) __m256i table_of(const unsigned char (&table)[16]) {
  const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
  return _mm256_broadcastsi128_si256(half);
}

struct TeddyTables {
  __m256i first_low, first_high, second_low, second_high;
};

// The mask of the 32 positions from p on that some keyword may start.
// Reads p[0] to p[32].
__attribute__((target("avx2"))) unsigned teddy_candidates_at(const char* p, const TeddyTables& t) {
  const __m256i low_half = _mm256_set1_epi8(0x0F);
  const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
  const __m256i first_low = _mm256_and_si256(first, low_half);
  const __m256i first_high = _mm256_and_si256(_mm256_srli_epi16(first, 4), low_half);
  const __m256i second_low = _mm256_and_si256(second, low_half);
  const __m256i second_high = _mm256_and_si256(_mm256_srli_epi16(second, 4), low_half);
  const __m256i buckets =
      _mm256_and_si256(_mm256_and_si256(_mm256_shuffle_epi8(t.first_low, first_low),
                                        _mm256_shuffle_epi8(t.first_high, first_high)),
                       _mm256_and_si256(_mm256_shuffle_epi8(t.second_low, second_low),
                                        _mm256_shuffle_epi8(t.second_high, second_high)));
  const __m256i none = _mm256_cmpeq_epi8(buckets, _mm256_setzero_si256());
  return ~static_cast<unsigned>(_mm256_movemask_epi8(none));
}

constexpr std::size_t kTeddyStep = 32;
constexpr std::size_t kTeddyReach = kTeddyStep + 1;  // bytes one step reads

TeddyTables teddy_tables() __attribute__((target("avx2")));
TeddyTables teddy_tables() {
  return {table_of(kNibbles.first_low), table_of(kNibbles.first_high),
          table_of(kNibbles.second_low), table_of(kNibbles.second_high)};
}

// Lines shorter than one step, copied into a padded block, and lines longer
// than three steps, taken 32 positions at a time and the rest from their end.
__attribute__((target("avx2"), noinline)) int best_in_short_or_long_line(const char* data,
                                                                         std::size_t size) {
  const TeddyTables tables = teddy_tables();
  int best = kKeywordCount;
  if (size < kTeddyReach) {
    char padded[kTeddyReach + kTeddyStep] = {};
    if (size > 0) std::memcpy(padded, data, size);
    return best_of(teddy_candidates_at(padded, tables), data, size, 0, best);
  }
  std::size_t base = 0;
  for (; base + kTeddyReach <= size && best > 0; base += kTeddyStep) {
    const unsigned mask = teddy_candidates_at(data + base, tables);
    if (mask != 0) best = best_of(mask, data, size, base, best);
  }
  if (base + kTeddyReach > size && base < size && best > 0) {
    const std::size_t last = size - kTeddyReach;
    const auto done = static_cast<unsigned>(base - last);  // 1 to 32 done
    const unsigned all = teddy_candidates_at(data + last, tables);
    const unsigned mask = done == kTeddyStep ? 0 : all >> done << done;
    best = best_of(mask, data, size, last, best);
  }
  return best;
}

}  // namespace

// The candidates of 32 positions at a time (AVX2, Teddy), each checked as
// the portable search does. The loads stay inside the line as in the SSE2
// search. Lines of 33 to 97 bytes, nearly all, take two or three loads, the
// last of them from the line's end, and no loop.
__attribute__((target("avx2"))) EventKeyword find_event_keyword_avx2(std::string_view line) {
  const char* const data = line.data();
  const std::size_t size = line.size();
  if (size < kTeddyReach || size > 3 * kTeddyStep + 1) {
    return keyword_of(best_in_short_or_long_line(data, size));
  }
  const TeddyTables tables = teddy_tables();
  const std::size_t last = size - kTeddyReach;  // where the load of the last positions starts
  const std::uint64_t tail = teddy_candidates_at(data + last, tables);
  const std::uint64_t head = teddy_candidates_at(data, tables);
  if (size <= 2 * kTeddyStep + 1) {
    return keyword_of(best_of(head | tail << last, data, size, 0, kKeywordCount));
  }
  // 66 to 97 bytes: the first 64 positions in one mask, the rest after it.
  const std::uint64_t middle = teddy_candidates_at(data + kTeddyStep, tables);
  int best = best_of(head | middle << kTeddyStep, data, size, 0, kKeywordCount);
  if (best > 0) {
    best = best_of(tail >> (2 * kTeddyStep - last), data, size, 2 * kTeddyStep, best);
  }
  return keyword_of(best);
}

}  // namespace tarnwick

#endif
