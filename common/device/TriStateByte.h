// One byte holding not set, false or true on flash: nine codes in a cycle,
// each reached from the one before by clearing one more bit, so that eight
// changes in a row need no erase.
#pragma once

#include <cstdint>

class TriStateByte
{
public:
    static constexpr int kNotSet = 0;
    static constexpr int kFalse = 1;
    static constexpr int kTrue = 2;
    static constexpr int kPositions = 9;

    explicit TriStateByte(std::uint8_t byte) : byte_(byte) {}

    // 0 not set, 1 false, 2 true. A byte outside the cycle counts as not set.
    int GetState() const;
    // state 1 or 2: advances along the cycle (once or twice) until the byte
    // holds it; a byte already in that state stays.
    void SetState(int state);
    std::uint8_t GetByte() const { return byte_; }

    // The byte's place in the cycle, or -1 for a byte outside it.
    static int PositionOf(std::uint8_t byte);
    static std::uint8_t ByteAt(int position);

private:
    std::uint8_t byte_;
};
