// The removal panel: installed products, their liveries, and removing one.
#include "app/Unit1.h"

namespace skinwell {

void TForm1::BitBtn12Click() {}
void TForm1::cb3Change() {}
void TForm1::BitBtn6Click() {}

} // namespace skinwell
