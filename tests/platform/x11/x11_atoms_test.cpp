// The atom table fills every slot of Atoms once, each with a name of its own.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "x11/x11_atoms.h"

namespace {

using platform::x11::Atoms;
using platform::x11::kAtomNames;

TEST(AtomTable, NamesEverySlotOnceWithANameOfItsOwn) {
    // Each slot marked through the table: a slot left out stays 0, one
    // listed twice is marked twice.
    Atoms atoms{};
    std::set<std::string> names;
    for (const auto& entry : kAtomNames) {
        atoms.*entry.slot += 1;
        EXPECT_TRUE(names.insert(entry.name).second) << entry.name << " is listed twice";
    }
    const Atom* slots = reinterpret_cast<const Atom*>(&atoms);
    for (std::size_t i = 0; i < sizeof(Atoms) / sizeof(Atom); ++i)
        EXPECT_EQ(slots[i], 1u) << "slot " << i << " of Atoms is named " << slots[i] << " times";
}

}  // namespace
