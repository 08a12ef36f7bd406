// Go's crypto/rand: random bytes straight from the kernel's generator, as Go
// reads them. No library state to set up, so a template that asks for one
// random password does not pay for a cryptographic library's start-up.
#pragma once

#include <span>

namespace zuziradi::gostd::rand {

// rand.Read: fills out completely, or returns false when the kernel's
// generator cannot be read.
bool Read(std::span<unsigned char> out);

}  // namespace zuziradi::gostd::rand
