#include "app/DisplayPlatform.h"

namespace skinwell {

// Windows has one display platform, Qt's own "windows".
void ChooseDisplayPlatform(int, char *[]) {}

} // namespace skinwell
