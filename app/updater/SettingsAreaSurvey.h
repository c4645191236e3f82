// How a drive's hidden area reads before the updater writes to it: what its
// version slot says, and which of its three sectors hold the current layout,
// the older one, or nothing. A conversion cut off by the drive's removal
// leaves the two layouts side by side, sector by sector.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace SettingsAreaSurvey
{

constexpr unsigned kAreaSize = 12288;
constexpr unsigned kSectorSize = 4096;
constexpr unsigned kSectorCount = 3;
constexpr unsigned kChunkSize = 256;
using Area = std::array<std::uint8_t, kAreaSize>;

// The version slot lies at the same bytes in both layouts.
enum class Version
{
    Absent,     // never written, deleted or erased
    Older,      // an older store's version, as it left it
    Started,    // a conversion has begun: the older layout's version with its first byte cleared
    Converting, // the conversion wrote its new image and has still to stamp the version
    Current,
    Newer,
    Damaged
};

enum class Layout
{
    Blank,     // erased: nothing set in either layout
    Converted, // every slot as the conversion writes it
    Older      // anything else: the older layout's bytes
};

// What the conversion leaves in the version slot while its new image goes
// to the drive. Neither the manager nor a later updater takes it for a
// version; the current version replaces it by clearing bits alone.
extern const wchar_t* const kConvertingVersion;

Version ReadVersion(const Area& area);
// A sector is Converted only when every slot in it holds either nothing at
// all or a value marked changed with nothing after its end: the conversion
// writes no other form, and the older layout's bytes practically never
// take it.
Layout SectorLayout(const Area& area, unsigned sector);
// Every slot of the current layout is either untouched (all bytes erased)
// or carries a changed flag and a well-formed value: how the current store
// leaves the area, and what the older layout's values, which start inside
// the current slots, break.
bool ReadsAsCurrentLayout(const Area& area);

// Bit n for chunk n (256 bytes): where a property's slot lies in the current
// layout (0 where it has none).
std::uint64_t CurrentChunks(int index);
// Bit n for chunk n: where a property's value lies in the older layout (0
// where it has none).
std::uint64_t OlderChunks(int index);
// Chunk n is erased; the save mark's bytes do not count.
bool ChunkErased(const Area& area, unsigned chunk);
// The older layout's value of `index` covers one of the bytes that the
// current store's save mark uses, and may have been changed by it.
bool OlderValueMeetsSaveMark(const Area& area, int index);

// "1, 3": the sectors of a mask, for the log.
std::wstring SectorList(unsigned sectors);

} // namespace SettingsAreaSurvey
