#pragma once
// The types of other modules that the session systems read: the presence markers of the
// in-match controls and graphics pages and of a LAN match. Those modules are not in the build
// yet, so each type is stood in for here; once a module exists its stand-in becomes an alias of
// the real type (using Lan = net::Lan; and so on) and nothing else changes.
namespace vorl::links {

// Present while the in-match controls page is open.
struct ControlsOverlay {};
// Present while the in-match graphics and sound page is open.
struct GfxOverlay {};
// Present during a LAN match.
struct Lan {};

}  // namespace vorl::links
