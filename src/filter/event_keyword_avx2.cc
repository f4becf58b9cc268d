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
#include <string_view>

#include "internal/keyword_match.h"
#include "internal/keyword_walk.h"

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

// Whether no keyword has a byte of 0x80 or more in its first two.
constexpr bool high_halves_below_8() {
  for (int half = 8; half < 16; ++half) {
    if (kNibbles.first_high[half] != 0 || kNibbles.second_high[half] != 0) return false;
  }
  return true;
}
static_assert(high_halves_below_8(), "a keyword's first two bytes are not all below 0x80");
static_assert(kNibbles.first_high[0] == 0, "a keyword begins with a byte below 0x10");

// The high halves of the bytes below 0x20, 0 and 1, with the byte's top bit
// set for them, as the mask of a vector's bytes takes it.
constexpr unsigned char kLowHighHalves[16] = {0x80, 0x80};

struct Avx2 {
  static constexpr std::size_t kStep = 32;

  static int best_in_short_or_long_line(const char* data, std::size_t size);

  __attribute__((target("avx2"))) static __m256i table_of(const unsigned char (&table)[16]) {
    const __m128i half = _mm_loadu_si128(reinterpret_cast<const __m128i*>(table));
    return _mm256_broadcastsi128_si256(half);
  }

  // The mask of the 32 positions from p on that some keyword may start.
  // Reads p[0] to p[32].
  __attribute__((target("avx2"))) static unsigned candidates(const char* p) {
    unsigned low = 0;
    return candidates_and_low_bytes(p, low);
  }

  // The same, and in low the mask of the bytes below 0x20 among the 32 at
  // p, told from the high halves the candidates look up: 0 or 1.
  // A byte's low half is looked up from the byte itself: a byte of 0x80 or
  // more looks up 0, no bucket, as its high half would give it too.
  __attribute__((target("avx2"))) static unsigned candidates_and_low_bytes(const char* p,
                                                                           unsigned& low) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    return pairs_and_low_bytes(first, second, low);
  }

  // The same for the last 32 bytes of a block, at p: the pair of the last
  // is that byte and 0, which begins no keyword. Reads p[0] to p[31].
  __attribute__((target("avx2"))) static unsigned last_candidates_and_low_bytes(const char* p,
                                                                                unsigned& low) {
    const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    // The bytes one place on: each lane's after it, the top lane's with a 0.
    const __m256i second =
        _mm256_alignr_epi8(_mm256_permute2x128_si256(first, first, 0x81), first, 1);
    return pairs_and_low_bytes(first, second, low);
  }

  // The candidates of the 32 pairs of first and second, and in low the low
  // bytes of first.
  __attribute__((target("avx2"))) static unsigned pairs_and_low_bytes(__m256i first, __m256i second,
                                                                      unsigned& low) {
    const __m256i low_half = _mm256_set1_epi8(0x0F);
    const __m256i first_high = _mm256_and_si256(_mm256_srli_epi16(first, 4), low_half);
    const __m256i second_high = _mm256_and_si256(_mm256_srli_epi16(second, 4), low_half);
    const __m256i buckets = _mm256_and_si256(
        _mm256_and_si256(_mm256_shuffle_epi8(table_of(kNibbles.first_low), first),
                         _mm256_shuffle_epi8(table_of(kNibbles.first_high), first_high)),
        _mm256_and_si256(_mm256_shuffle_epi8(table_of(kNibbles.second_low), second),
                         _mm256_shuffle_epi8(table_of(kNibbles.second_high), second_high)));
    // Any bucket, added to 0x7F without passing 0xFF, sets the byte's top bit.
    const __m256i some = _mm256_adds_epu8(buckets, _mm256_set1_epi8(0x7F));
    low = static_cast<unsigned>(
        _mm256_movemask_epi8(_mm256_shuffle_epi8(table_of(kLowHighHalves), first_high)));
    return static_cast<unsigned>(_mm256_movemask_epi8(some));
  }

  // Whether the sixteen bytes hold the slot's keyword: none of the bytes
  // its mask keeps differs from its text.
  __attribute__((target("avx2"))) static bool sixteen_hold(__m128i bytes, const KeywordSlot& slot) {
    const __m128i text = _mm_load_si128(reinterpret_cast<const __m128i*>(slot.text));
    const __m128i mask = _mm_load_si128(reinterpret_cast<const __m128i*>(slot.mask));
    return _mm_testz_si128(_mm_xor_si128(bytes, text), mask) != 0;
  }
};

__attribute__((target("avx2"), flatten, noinline)) int Avx2::best_in_short_or_long_line(
    const char* data, std::size_t size) {
  return keyword_match::best_in_short_or_long_line<Avx2>(data, size);
}

}  // namespace

// The candidates of 32 positions at a time (AVX2, Teddy), each checked as
// the portable search does (keyword_walk.h): lines of 33 to 97 bytes,
// nearly all, take two or three loads and no loop.
__attribute__((target("avx2"), flatten)) EventKeyword find_event_keyword_avx2(
    std::string_view line) {
  return keyword_of(best_in_line<Avx2>(line.data(), line.size()));
}

__attribute__((target("avx2"), flatten)) KeywordPlace* mark_keywords_avx2(
    const char* block, std::size_t size, KeywordPlace* places, std::uint64_t* low_bytes) {
  return mark_block<Avx2>(block, size, places, low_bytes);
}

}  // namespace tarnwick

#endif
