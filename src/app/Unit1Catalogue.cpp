// The catalogue panel: product and livery lists from the vendor's server, and previews.
#include "app/Unit1.h"

namespace skinwell {

void TForm1::BitBtn11Click() {}
void TForm1::cb5Change() {}
void TForm1::cb6Change() {}
void TForm1::PreviewStep(const std::string &) {}

} // namespace skinwell
