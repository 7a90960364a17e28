// The download button: fetch the archive with the progress panel, unpack, install, clean up.
#include "app/Unit1.h"

namespace skinwell {

void TForm1::BitBtn8Click() {}

} // namespace skinwell
