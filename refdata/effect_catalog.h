// SPDX-License-Identifier: MIT
// Where the XG effect decoder takes its names from: the built-in catalogue or
// a loaded effect definition file, one interface for both. A type message is
// named and tells what its block remembers; a parameter message is named by
// the parameter list its block remembers.
#pragma once

#include <cstdint>
#include <string>

namespace seqlens {

// The block a message belongs to: the parameter texts of the kinds differ.
enum class EffectBlockKind { Reverb, Chorus, VariationInsertion };

// What a type lookup answers: the name to show and what the block remembers
// (parameter list number, type MSB and LSB).
struct EffectTypeAnswer {
    int32_t parameterList = -1;
    int32_t msb = -1;
    int32_t lsb = -1;
    std::string name;
};

class EffectCatalog {
public:
    virtual ~EffectCatalog() = default;

    // The name of type (msb, lsb) selected in a block of `kind`, and what the
    // block remembers from now on; `remembered` is what it remembered so far,
    // `block` the mid address of the message (which insertion block).
    virtual EffectTypeAnswer selectType(EffectBlockKind kind, int32_t msb, int32_t lsb, int32_t block,
                                        const EffectTypeAnswer& remembered) const = 0;

    // The text of a parameter change (high and low address, data bytes) in a
    // block of `kind` whose type has parameter list `listNumber`.
    virtual std::string describeParameter(EffectBlockKind kind, uint32_t highAddress, uint32_t lowAddress,
                                          uint32_t data1, uint32_t data2, int32_t listNumber) const = 0;

protected:
    EffectCatalog() = default;
    EffectCatalog(const EffectCatalog&) = default;
    EffectCatalog& operator=(const EffectCatalog&) = default;
};

}  // namespace seqlens
