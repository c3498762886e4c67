// The core's window templates and texts registered, as each window does
// when it is made, for the tests that go over every template of the core.
#pragma once

namespace uitest {

void RegisterCoreTemplates();

}  // namespace uitest
