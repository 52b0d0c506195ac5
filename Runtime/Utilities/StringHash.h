#pragma once
// Small non-cryptographic string hashes for tables keyed by names.

#include <cstdint>
#include <string_view>

/// The ELF object-file hash: h = (h << 4) + c for each character taken as a signed byte, folding the top four bits
/// back in. Stable across runs and platforms.
uint32_t HashStringELF(std::string_view text);
