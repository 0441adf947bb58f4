#pragma once
// The legacy menu's event sink: one per menu button, receiving its Click. The
// Click handler is the menu dispatcher, which names the command by the button's tag.
#include <memory>

#include "platform/com/variant.h"
#include "platform/office/command_bars.h"

class cbTLVN30_QVS : public com::Object, public office::CommandBarButtonEvents {
public:
    static constexpr char16_t kProgId[] = u"TallyvaneQV.cbTLVN30_QVS";
    static constexpr char16_t kClsid[] = u"{6F1C2B7E-3A5D-4E8B-9C21-7D4A0E5B1F32}";

    cbTLVN30_QVS();
    ~cbTLVN30_QVS() override;

    // The button whose events this object receives; setting it binds the sink.
    std::shared_ptr<office::CommandBarButton> cbBtn() const { return cbBtn_; }
    void cbBtn(const std::shared_ptr<office::CommandBarButton>& button);

    // The menu dispatcher. CancelDefault is True when it returns, in every case.
    void cbBtn_Click(const std::shared_ptr<office::CommandBarButton>& Ctrl, bool& CancelDefault);
    void Click(const std::shared_ptr<office::CommandBarButton>& Ctrl, bool& CancelDefault) override {
        cbBtn_Click(Ctrl, CancelDefault);
    }

    static long liveObjects();

private:
    std::shared_ptr<office::CommandBarButton> cbBtn_;
    long cookie_ = 0;
};
