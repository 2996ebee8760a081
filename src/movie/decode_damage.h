#pragma once

// What the decoder found wrong in what it was given, counted over a stretch
// of reading. A picture decoded twice (after a seek back) counts twice.
struct DecodeDamage {
    // Packets it refused and pictures it could not make. With frame threads
    // one broken packet may be told of twice, so this counts reports, not
    // pictures.
    int errors = 0;
    int flaggedPictures = 0; // pictures it made but marked as patched up or corrupt
    bool gaveUp = false;     // it stopped after too many errors in a row
};
