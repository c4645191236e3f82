// The tri-state flag byte of the settings store.
#include "TriStateByte.h"

namespace
{

const std::uint8_t kCycle[TriStateByte::kPositions] = {0xFF, 0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00};

int StateAt(int position)
{
    if (position <= 0)
        return TriStateByte::kNotSet;
    // Positions from 1 up alternate: 0xFE at 1 is true, 0xFC at 2 is false, and so on to 0x00 at
    // 8, which is false.
    return position % 2 == 1 ? TriStateByte::kTrue : TriStateByte::kFalse;
}

} // namespace

int TriStateByte::PositionOf(std::uint8_t byte)
{
    for (int position = 0; position < kPositions; ++position)
        if (kCycle[position] == byte)
            return position;
    return -1;
}

std::uint8_t TriStateByte::ByteAt(int position)
{
    return kCycle[position % kPositions];
}

int TriStateByte::GetState() const
{
    return StateAt(PositionOf(byte_));
}

void TriStateByte::SetState(int state)
{
    if (state != kFalse && state != kTrue)
        return;
    if (GetState() == state)
        return;
    int position = PositionOf(byte_);
    if (position < 0)
        position = 0;
    // From 0x00 at position 8 a change to true wraps to 0xFF, which is not set, so the second step
    // goes on to 0xFE.
    position = (position + 1) % kPositions;
    if (StateAt(position) != state)
        position = (position + 1) % kPositions;
    byte_ = kCycle[position];
}
