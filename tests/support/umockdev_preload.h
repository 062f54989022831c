// Running under umockdev's preload: the library goes into LD_PRELOAD (after what is there), and
// AddressSanitizer is told not to insist that its runtime comes first among the preloaded
// libraries (it is linked into the executable, and works as well second).
#pragma once

// Sets the environment for a process about to exec itself or a child under the preload.
void add_umockdev_preload();
// Whether LD_PRELOAD already holds umockdev's preload.
bool umockdev_preloaded();
