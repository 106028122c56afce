// The tests that work through the menu's own buttons. Not built yet: nothing happens.
#include "devshot/devshot.hpp"

namespace devshot {

void devshot_resume(engine::World&) {}

}  // namespace devshot
