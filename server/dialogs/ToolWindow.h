#pragma once
// ToolWindow<D>: dialog D as it is made and shown. D's jobs may reach D's own members, so D's end
// (ToolDialog::End: the runners of D and of the dialogs inside it shut down, the AtEnd steps run)
// comes here, before those members go, rather than in ToolDialog's destructor, which runs after
// them. D's destructor is protected, so D is made through ToolWindow only.

#include "server/dialogs/ToolDialog.h"

#include <type_traits>

template <class D>
class ToolWindow final : public D {
    static_assert(std::is_base_of_v<ToolDialog, D>);
    static_assert(!std::is_destructible_v<D>, "a window's destructor is protected: it is made through ToolWindow");

public:
    using D::D;
    ~ToolWindow() override { this->End(); }
};
