// The driver's window templates and texts registered, as each window does
// when it is made, for the tests that go over every template of the driver.
#pragma once

class CQVTDVApp;

namespace drivertest {

void RegisterDriverTemplates(CQVTDVApp& app);

}  // namespace drivertest
