#pragma once
// A type of a module that is not fully in the build yet, which the lighting code reads: the
// explosion effect that makes light flashes. It is the explosion module's own message.
#include "boom/boom.hpp"

namespace vorl::links {

// A detonation as the effects show it.
using Boom = boom::Boom;

}  // namespace vorl::links
