// The kit as a whole: starting its units in their fixed order.
#pragma once

namespace Morvel {

// Starts every unit of the kit, each before the next; a program built on the kit calls this
// once before using any unit. Starting writes nothing and reads nothing.
void Start_Units();

} // namespace Morvel
