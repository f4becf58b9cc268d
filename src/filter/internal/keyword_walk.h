// The walks every vector search takes, written once for any instruction
// set. An instruction set is a type Isa with
//   Isa::kStep                the positions one step looks at (16 or 32),
//   Isa::candidates(p)        the mask of the kStep positions from p on where
//                             a keyword may start (bit i for p[i]); reads
//                             p[0] to p[kStep], so that each position's byte
//                             pair is seen,
//   Isa::low_bytes(p)         the mask of the bytes below 0x20 among the
//                             kStep bytes at p, or
//   Isa::candidates_and_low_bytes(p, low)
//                             both at once, the candidates given, the low
//                             bytes' mask put in low,
//   Isa::best_in_short_or_long_line(data, size)
//                             best_in_short_or_long_line<Isa>, compiled out
//                             of line for the instruction set.
// Each is inlined into the instruction set's own functions, which are
// compiled for it (target(...) with flatten), so that no step is a call.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "filter/keyword_place.h"
#include "internal/keyword_candidates.h"
#include "internal/keyword_match.h"

namespace tarnwick::keyword_match {

// The best keyword of a line of fewer than one step or more than three, by
// candidates of kStep positions at a time, each checked as the portable
// search does: a short line is copied into a padded block first; a long one
// takes whole steps and the rest from its end, masking what the loop has
// done. Every load lies inside the line.
template <typename Isa>
inline int best_in_short_or_long_line(const char* data, std::size_t size) {
  constexpr std::size_t kStep = Isa::kStep;
  constexpr std::size_t kReach = kStep + 1;  // bytes one step reads
  if (size < kReach) {
    char padded[kReach + kStep] = {};
    if (size > 0) std::memcpy(padded, data, size);
    return best_of(Isa::candidates(padded), data, size, 0, kKeywordCount);
  }
  int best = kKeywordCount;
  std::size_t base = 0;
  for (; base + kReach <= size && best > 0; base += kStep) {
    const std::uint64_t mask = Isa::candidates(data + base);
    if (mask != 0) best = best_of(mask, data, size, base, best);
  }
  if (base + kReach > size && base < size && best > 0) {
    const std::size_t last = size - kReach;
    const std::size_t done = base - last;  // 1 to kStep positions of the last load done
    if (done < kStep) {
      best = best_of(Isa::candidates(data + last) >> done << done, data, size, last, best);
    }
  }
  return best;
}

// The best keyword of a line: lines of one to three steps, nearly all, take
// two or three loads, the last from the line's end, and no loop; the others
// go to the instruction set's own copy of the walk above
// (Isa::best_in_short_or_long_line), kept out of this one's way.
template <typename Isa>
inline int best_in_line(const char* data, std::size_t size) {
  constexpr std::size_t kStep = Isa::kStep;
  constexpr std::size_t kReach = kStep + 1;
  static_assert(2 * kStep <= 64, "two steps' candidates fit in one 64-bit mask");
  if (size < kReach || size > 3 * kStep + 1) {
    return Isa::best_in_short_or_long_line(data, size);
  }
  const std::size_t last = size - kReach;  // where the load of the last positions starts
  const std::uint64_t tail = Isa::candidates(data + last);
  const std::uint64_t head = Isa::candidates(data);
  if (size <= 2 * kStep + 1) {
    return best_of(head | tail << last, data, size, 0, kKeywordCount);
  }
  // The first two steps in one mask, the rest of the last load after them.
  const std::uint64_t middle = Isa::candidates(data + kStep);
  const int best = best_of(head | middle << kStep, data, size, 0, kKeywordCount);
  if (best == 0) return best;
  return best_of(tail >> (2 * kStep - last), data, size, 2 * kStep, best);
}

// The number of the lowest bit set in bits, which is not 0: countr_zero,
// without the clearing of the result's register that compilers put before
// the instruction for processors on which it waits for that register. The
// instruction is tzcnt, which a processor without it runs as bsf: the same
// for bits that are not 0.
inline std::uint64_t lowest_bit(std::uint64_t bits) {
#if defined(__x86_64__) && defined(__GNUC__)
  std::uint64_t number;
  __asm__("tzcnt %1, %0" : "=r"(number) : "r"(bits) : "cc");
  return number;
#else
  return static_cast<std::uint64_t>(std::countr_zero(bits));
#endif
}

// The marks of a block, 64 bytes to a word, bit i of word w for byte
// 64 w + i: in low_bytes the bytes below 0x20, the bits past size clear, and
// from places on each keyword found where the instruction set marks a
// candidate, in the order they stand; gives the end of the places. Reads
// only the block: its last word (and a short block) is copied into a padded
// one, so the pair of the block's last byte is that byte and 0, which
// begins no keyword, unless the block ends the word and the instruction set
// marks a last step with that 0 of its own. Each word's candidates are checked in the same pass,
// without being stored: in the words whose every place has sixteen bytes of
// the block from it on, those sixteen are compared at once; the last words
// the long way.
template <typename Isa>
inline KeywordPlace* mark_block(const char* block, std::size_t size, KeywordPlace* places,
                                std::uint64_t* low_bytes) {
  constexpr std::size_t kStep = Isa::kStep;
  static_assert(64 % kStep == 0);
  // On a little-endian machine each step's low bytes are stored as the
  // bytes of the word they stand in, without being shifted into place.
  using StepMask = std::conditional_t<kStep == 32, std::uint32_t, std::uint16_t>;
  static_assert(sizeof(StepMask) * 8 == kStep);
  // The last step of a block taken without a byte after it, where the
  // instruction set can and its steps' masks are stored as they are.
  constexpr bool kLastStep =
      std::endian::native == std::endian::little && requires(const char* p, unsigned& bits) {
    Isa::candidates_and_low_bytes(p, bits);
    Isa::last_candidates_and_low_bytes(p, bits);
  };
  // The candidates of the word at p, its low bytes stored; for a word that
  // ends the block, without reading past it (where kLastStep).
  const auto mark_word = [&](const char* p, std::size_t word, bool ends_block = false) {
    std::uint64_t found = 0;
    if constexpr (std::endian::native == std::endian::little &&
                  requires(unsigned& bits) { Isa::candidates_and_low_bytes(p, bits); }) {
      for (std::size_t part = 0; part < 64; part += kStep) {
        unsigned bits = 0;
        unsigned step = 0;
        if constexpr (kLastStep) {
          step = ends_block && part + kStep == 64
                     ? Isa::last_candidates_and_low_bytes(p + part, bits)
                     : Isa::candidates_and_low_bytes(p + part, bits);
        } else {
          step = Isa::candidates_and_low_bytes(p + part, bits);
        }
        found |= static_cast<std::uint64_t>(step) << part;
        const auto low = static_cast<StepMask>(bits);
        std::memcpy(reinterpret_cast<char*>(low_bytes + word) + part / 8, &low, sizeof low);
      }
    } else {
      std::uint64_t low = 0;
      for (std::size_t part = 0; part < 64; part += kStep) {
        if constexpr (requires(unsigned& bits) { Isa::candidates_and_low_bytes(p, bits); }) {
          unsigned bits = 0;
          found |= static_cast<std::uint64_t>(Isa::candidates_and_low_bytes(p + part, bits))
                   << part;
          low |= static_cast<std::uint64_t>(bits) << part;
        } else {
          found |= static_cast<std::uint64_t>(Isa::candidates(p + part)) << part;
          low |= static_cast<std::uint64_t>(Isa::low_bytes(p + part)) << part;
        }
      }
      low_bytes[word] = low;
    }
    return found;
  };
  // The candidates from base on checked the long way.
  const auto check_to_the_end = [&](std::uint64_t found, std::size_t base) {
    for (; found != 0; found &= found - 1) {
      const std::size_t at = base + static_cast<unsigned>(std::countr_zero(found));
      const KeywordSlot* const slot = slot_at(block, size, at);
      if (slot != nullptr) *places++ = place_of(*slot, at);
    }
  };
  // The words with a byte of the block after them, counted once.
  const std::size_t whole = size == 0 ? 0 : (size - 1) / 64;
  std::size_t word = 0;
#if defined(__SSE2__)
  // The words whose last place has fifteen bytes of the block after it.
  const std::size_t sixteens = size < 64 + 15 ? 0 : (size - 64 - 15) / 64 + 1;
  // The sixteen bytes compared by the instruction set's own way, where it
  // has one.
  const auto hold = [](__m128i bytes, const KeywordSlot& slot) {
    if constexpr (requires { Isa::sixteen_hold(bytes, slot); }) {
      return Isa::sixteen_hold(bytes, slot);
    } else {
      return sixteen_hold(bytes, slot);
    }
  };
  // Places counted in 32 bits, into which the low bit's number goes
  // without being widened to 64 first.
  const auto check_sixteens = [&](std::uint64_t found, std::uint32_t base) {
    for (; found != 0; found &= found - 1) {
      const std::uint32_t at = base + static_cast<std::uint32_t>(lowest_bit(found));
      slot_in_sixteen(block + at, hold,
                      [&](const KeywordSlot& slot) { *places++ = place_of(slot, at); });
    }
  };
  // The next word is marked before a word's candidates are checked, so
  // that the marks do not wait behind the checks' branches, which the
  // processor often guesses wrong.
  if (sixteens != 0) {
    const char* bytes = block;
    std::uint32_t base = 0;
    std::uint64_t next = mark_word(bytes, word);
    for (++word; word < sixteens; ++word) {
      const std::uint64_t found = next;
      bytes += 64;
      next = mark_word(bytes, word);
      check_sixteens(found, base);
      base += 64;
    }
    check_sixteens(next, base);
  }
#endif
  for (; word < whole; ++word) check_to_the_end(mark_word(block + word * 64, word), word * 64);
  const std::size_t at = whole * 64;
  if (kLastStep && at + 64 == size) {
    check_to_the_end(mark_word(block + at, whole, true), at);
  } else if (at < size) {
    const std::size_t rest = size - at;  // 1 to 64
    char padded[64 + kStep] = {};
    std::memcpy(padded, block + at, rest);
    std::uint64_t found = mark_word(padded, at / 64);
    if (rest < 64) {
      const std::uint64_t kept = (std::uint64_t{1} << rest) - 1;
      found &= kept;
      low_bytes[at / 64] &= kept;
    }
    check_to_the_end(found, at);
  }
  return places;
}

}  // namespace tarnwick::keyword_match
