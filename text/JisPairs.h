// The JIS X 0208 pair rule: the arithmetic between a Shift_JIS double-byte code
// and its two 7-bit JIS bytes (row + 0x20, cell + 0x20). It covers all 94 x 94
// places, vendor rows included (NEC row 13, the NEC-selected IBM extensions of
// rows 89 to 92), whether or not JIS X 0208 itself assigns a character there.
#pragma once

// JIS bytes in, Shift_JIS bytes out. An invalid pair gives 0 and 0 and false.
inline bool JisToSjis(int &lead, int &trail)
{
    const int r = lead - 0x20;
    int c = trail - 0x20;
    if (r < 1 || r > 94 || c < 1 || c > 94) {
        lead = trail = 0;
        return false;
    }
    if (r % 2 == 0)
        c += 94;
    const int q = (r - 1) / 2;
    lead = q <= 30 ? q + 0x81 : q + 0xC1;
    trail = c <= 63 ? c + 0x3F : c + 0x40;
    return true;
}

// Shift_JIS bytes in, JIS bytes out. Lead bytes outside 0x81-0x9F and 0xE0-0xEF,
// or a trail byte outside 0x40-0x7E and 0x80-0xFC, give 0 and 0 and false.
inline bool SjisToJis(int &lead, int &trail)
{
    int d;
    if (lead >= 0x81 && lead <= 0x9F)
        d = lead - 0x81;
    else if (lead >= 0xE0 && lead <= 0xEF)
        d = lead - 0xC1;
    else {
        lead = trail = 0;
        return false;
    }
    int c;
    if (trail >= 0x40 && trail <= 0x7E)
        c = trail - 0x3F;
    else if (trail >= 0x80 && trail <= 0xFC)
        c = trail - 0x40;
    else {
        lead = trail = 0;
        return false;
    }
    int row = 2 * d + 1;
    if (c > 94) {
        c -= 94;
        ++row;
    }
    lead = row + 0x20;
    trail = c + 0x20;
    return true;
}

// Shift_JIS lead byte of a double-byte character.
inline bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsSjisTrail(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }
inline bool IsHalfWidthKana(unsigned char b) { return b >= 0xA1 && b <= 0xDF; }

// "〓", the mark for a character that cannot be shown, in Shift_JIS and in JIS.
inline constexpr char GetaSjis[] = "\x81\xAC";
inline constexpr char GetaJis[] = "\x22\x2E";
