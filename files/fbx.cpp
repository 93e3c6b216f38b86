/*
 * Decodes and builds the FBX container. FbxDecode checks the header, sets up the thread's FbxState
 * and calls FbxDecodeBlock until the promised number of bytes is produced; the block decoder takes
 * its bounds from that state, so the state must be set before a direct call. FbxEncode finds
 * repeats through hash chains and passes literal runs and copies to FbxStreamWriter, whose op
 * layout mirrors the decoder's switch. A change to the range of an op has to be made on both
 * sides.
 */
#include "files/fbx.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/byte_order.h"

thread_local FbxDecodeState FbxState;

int FbxIsContainer(const void* container, uint32_t containerLength) {
  const auto* c = static_cast<const uint8_t*>(container);
  return c && containerLength >= kFbxHeaderSize && c[0] == 'F' && c[1] == 'B' && c[2] == 'X' && c[3] == 1;
}

uint32_t FbxGetSize(const void* container, uint32_t containerLength) {
  if (!FbxIsContainer(container, containerLength)) return 0;
  return LoadLe32(static_cast<const uint8_t*>(container) + 12);
}

// With distance 1 and length 5 each byte written is the source of the next, so one byte becomes
// five. memcpy or memmove would not give that result.
void FbxCopyMatch(uint8_t* destination, const uint8_t* source, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) destination[i] = source[i];
}

// A control byte holds four two-bit op codes, lowest bits first, and operands follow it. The block
// ends at two end marks with no output between them, or where stream and output are both used up.
// The return value and consumed cover the work done up to the stop even on failure, which is
// reported through FbxState.failed.
uint32_t FbxDecodeBlock(uint8_t* output, const uint8_t* input, uint32_t* consumed) {
  FbxDecodeState& st = FbxState;
  const uint8_t* in = input;
  const uint8_t* in_end = st.inputEnd;
  uint8_t* out = output;
  uint8_t* out_end = st.outputStart + st.decodedSize;
  auto finish = [&](bool failed) {
    if (failed) st.failed = 1;
    if (consumed) *consumed = static_cast<uint32_t>(in - input);
    return static_cast<uint32_t>(out - output);
  };
  // Comparing the bytes left, instead of advancing a pointer by n, avoids forming a pointer beyond
  // the buffer.
  auto have = [&](size_t n) { return static_cast<size_t>(in_end - in) >= n; };
  auto room = [&](size_t n) { return static_cast<size_t>(out_end - out) >= n; };
  auto literal = [&](size_t n) {
    if (!have(n) || !room(n)) return false;
    std::memcpy(out, in, n);
    in += n;
    out += n;
    return true;
  };
  auto copy = [&](size_t length, size_t distance) {
    // The distance is measured against the whole output, so a copy may reach back into an earlier
    // block.
    if (distance > static_cast<size_t>(out - st.outputStart) || !room(length)) return false;
    FbxCopyMatch(out, out - distance, static_cast<uint32_t>(length));
    out += length;
    return true;
  };

  // Running out of stream is an error only while output is still missing.
  if (!have(1)) return finish(out != out_end);
  uint32_t control = *in++;
  int op_index = 0;
  int end_count = 0;
  for (;;) {
    // A stream whose output is complete may simply stop.
    if (in == in_end && out == out_end) return finish(false);
    bool fresh_control = false;
    switch (control & 3) {
      case 0:
        if (!literal(1)) return finish(true);
        end_count = 0;
        break;
      case 1: {
        if (!have(1)) return finish(true);
        size_t n = static_cast<size_t>(*in++) + 2;
        if (!literal(n)) return finish(true);
        end_count = 0;
        break;
      }
      case 2: {
        if (!have(2)) return finish(true);
        uint32_t w = static_cast<uint32_t>(in[0]) << 8 | in[1];
        in += 2;
        // For the bytes 00 41 (hex) w is 65: the low five bits give length 1 + 4 = 5, the rest
        // distance 2 + 1 = 3. The field widths limit these to 35 and 2048.
        if (!copy((w & 31) + 4, (w >> 5) + 1)) return finish(true);
        end_count = 0;
        break;
      }
      default: {
        if (!have(1)) return finish(true);
        uint32_t x = *in++;
        switch (x >> 6) {
          case 0: {
            if (!have(1)) return finish(true);
            // The range continues where the one-byte form stops at 257 and reaches 63 * 256 + 255
            // + 258 = 16641.
            size_t n = (static_cast<size_t>(x & 63) * 256 + *in++) + 258;
            if (!literal(n)) return finish(true);
            end_count = 0;
            break;
          }
          case 1: {
            if (!have(2)) return finish(true);
            uint32_t w = static_cast<uint32_t>(in[0]) << 8 | in[1];
            in += 2;
            // Six length bits come from x and five from w, for 36 to 2083. The bytes 41 00 22
            // (hex) mean length 32 + 2 + 36 = 70 at distance 2.
            if (!copy(((x & 63) * 32 + (w & 31)) + 36, (w >> 5) + 1)) return finish(true);
            end_count = 0;
            break;
          }
          // This form produces nothing and takes no further operand; it uses up its place in the
          // control byte and leaves end_count as it was.
          case 2:
            break;
          default: {
            // An end mark can carry up to 63 bytes to skip. It also drops the codes left in its
            // control byte, so the next op begins with a new one.
            size_t skip = x & 63;
            if (!have(skip)) return finish(true);
            in += skip;
            if (++end_count == 2) return finish(false);
            fresh_control = true;
            break;
          }
        }
        break;
      }
    }
    if (fresh_control || ++op_index == 4) {
      if (!have(1)) return finish(out != out_end);
      control = *in++;
      op_index = 0;
    } else {
      control >>= 2;
    }
  }
}

int FbxDecode(void* output, uint32_t outputCapacity, const void* container, uint32_t containerLength) {
  if (!FbxIsContainer(container, containerLength)) return 0;
  const auto* c = static_cast<const uint8_t*>(container);
  FbxDecodeState& st = FbxState;
  // The fresh state clears the failure mark of an earlier decode and supplies the 0 behind the
  // three type characters.
  st = FbxDecodeState{};
  std::memcpy(st.type, c + 4, 3);
  st.decodedSize = LoadLe32(c + 12);
  if (st.decodedSize > outputCapacity) return 0;
  st.input = c + kFbxHeaderSize;
  st.inputEnd = c + containerLength;
  st.consumedTotal = kFbxHeaderSize;
  st.outputStart = static_cast<uint8_t*>(output);
  st.output = st.outputStart;
  st.producedTotal = 0;
  // A block either consumes at least its control byte or fails, so the loop ends even on a stream
  // of empty blocks. A decoded size of 0 succeeds without a look at the stream.
  while (st.producedTotal < st.decodedSize) {
    uint32_t consumed = 0;
    uint32_t produced = FbxDecodeBlock(st.output, st.input, &consumed);
    if (st.failed) return 0;
    st.input += consumed;
    st.consumedTotal += consumed;
    st.output += produced;
    st.producedTotal += produced;
  }
  return 1;
}

namespace {

// Builds the op stream: op codes packed four to a control byte, each followed by its operands.
class FbxStreamWriter {
 public:
  explicit FbxStreamWriter(std::vector<uint8_t>* out) : out_(out) {}

  void Op(uint32_t code, std::initializer_list<uint8_t> operands) {
    // The control byte is reserved ahead of its operands and filled in as codes arrive. Its place
    // is kept as an index because growth can move the vector's storage.
    if (op_index_ == 0) {
      control_at_ = out_->size();
      out_->push_back(0);
    }
    (*out_)[control_at_] = static_cast<uint8_t>((*out_)[control_at_] | code << (2 * op_index_));
    out_->insert(out_->end(), operands);
    op_index_ = (op_index_ + 1) & 3;
  }

  void Literals(const uint8_t* p, size_t n) {
    while (n > 0) {
      size_t k;
      if (n == 1) {
        k = 1;
        Op(0, {p[0]});
      } else if (n <= 257) {
        k = n;
        Op(1, {static_cast<uint8_t>(k - 2)});
      } else {
        // The cap gives v = 16383, whose high byte 63 keeps the top two bits 0, and those bits
        // select the long literal form.
        k = n < 16641 ? n : 16641;
        size_t v = k - 258;
        Op(3, {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v & 255)});
      }
      if (k > 1) out_->insert(out_->end(), p, p + k);
      p += k;
      n -= k;
    }
  }

  // length must be 4 to 2083 and distance 1 to 2048, or the fields overflow into each other.
  // Length 70 at distance 2 gives v = 34 and the bytes 41 00 22 (hex).
  void Copy(size_t length, size_t distance) {
    uint32_t d = static_cast<uint32_t>(distance - 1) << 5;
    if (length <= 35) {
      uint32_t w = d | static_cast<uint32_t>(length - 4);
      Op(2, {static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
    } else {
      uint32_t v = static_cast<uint32_t>(length - 36);
      uint32_t w = d | (v & 31);
      Op(3, {static_cast<uint8_t>(0x40 | v >> 5), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w)});
    }
  }

  // Two end marks close the block; the second opens a fresh control byte.
  void EndBlock() {
    Op(3, {0xC0});
    // The decoder abandons the control byte after an end mark, so the writer has to start a new
    // one too.
    op_index_ = 0;
    Op(3, {0xC0});
    op_index_ = 0;
  }

 private:
  std::vector<uint8_t>* out_;
  size_t control_at_ = 0;
  uint32_t op_index_ = 0;
};

}  // namespace

uint32_t FbxEncode(const void* data, uint32_t length, const char* type, uint8_t** out) {
  *out = nullptr;
  const auto* src = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> container(kFbxHeaderSize, 0);
  container[0] = 'F';
  container[1] = 'B';
  container[2] = 'X';
  container[3] = 1;
  for (int i = 0; i < 3 && type && type[i]; ++i) container[4 + i] = static_cast<uint8_t>(type[i]);
  for (int i = 0; i < 4; ++i) container[12 + i] = static_cast<uint8_t>(length >> (8 * i));

  constexpr size_t kWindow = 2048, kMinMatch = 4, kMaxMatch = 2083, kChainLimit = 64;
  constexpr size_t kHashBits = 15;
  // head holds the latest position for each hash, prev the one before it, and -1 ends a chain.
  // Chains run from near to far, so the first candidate outside the window ends the search; the
  // step limit bounds the time spent on repetitive data.
  std::vector<int64_t> head(size_t{1} << kHashBits, -1);
  std::vector<int64_t> prev(length, -1);
  auto hash_at = [&](size_t i) {
    uint32_t v = LoadLe32(src + i);
    return static_cast<size_t>((v * 2654435761u) >> (32 - kHashBits));
  };
  auto insert = [&](size_t i) {
    if (i + 4 > length) return;
    size_t h = hash_at(i);
    prev[i] = head[h];
    head[h] = static_cast<int64_t>(i);
  };

  FbxStreamWriter writer(&container);
  size_t literal_start = 0, i = 0;
  while (i < length) {
    size_t best_length = 0, best_distance = 0;
    if (i + kMinMatch <= length) {
      size_t limit = length - i < kMaxMatch ? length - i : kMaxMatch;
      int64_t candidate = head[hash_at(i)];
      for (size_t steps = 0; candidate >= 0 && steps < kChainLimit; ++steps) {
        size_t distance = i - static_cast<size_t>(candidate);
        if (distance > kWindow) break;
        size_t n = 0;
        while (n < limit && src[static_cast<size_t>(candidate) + n] == src[i + n]) ++n;
        // Only a longer match replaces the best one, so the nearest of equal matches wins. A mere
        // hash collision matches fewer than four bytes and is discarded below.
        if (n > best_length) {
          best_length = n;
          best_distance = distance;
          if (n == limit) break;
        }
        candidate = prev[static_cast<size_t>(candidate)];
      }
    }
    if (best_length >= kMinMatch) {
      writer.Literals(src + literal_start, i - literal_start);
      writer.Copy(best_length, best_distance);
      // Positions inside the copy are entered as well, so a later match can start in the middle of
      // it.
      for (size_t k = 0; k < best_length; ++k) insert(i + k);
      i += best_length;
      literal_start = i;
    } else {
      insert(i);
      ++i;
    }
  }
  writer.Literals(src + literal_start, i - literal_start);
  // Empty input yields the header alone, which FbxDecode accepts.
  if (length > 0) writer.EndBlock();

  if (container.size() > 0xFFFFFFFFull) return 0;
  *out = static_cast<uint8_t*>(std::malloc(container.size()));
  if (!*out) return 0;
  std::memcpy(*out, container.data(), container.size());
  return static_cast<uint32_t>(container.size());
}
