#pragma once
// What the controller tests share: an initialized PlugController and the
// conversions between the SDK's UTF-16 texts and plain strings.

#include "controller/plugcontroller.h"
#include "parameters/parameterset.h"

#include "base/source/fobject.h"
#include "pluginterfaces/base/ustring.h"

#include <gtest/gtest.h>

#include <string>

namespace qz::testing {

// ASCII view of an SDK text (every text these tests meet is ASCII).
inline std::string ascii(const Steinberg::Vst::TChar* text) {
    std::string out;
    for (; *text; ++text)
        out.push_back(static_cast<char>(*text));
    return out;
}

inline std::u16string utf16(const std::string& text) { return std::u16string(text.begin(), text.end()); }

inline Steinberg::Vst::TChar* sdkText(std::u16string& text) {
    return reinterpret_cast<Steinberg::Vst::TChar*>(text.data());
}

class ControllerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(controller->initialize(hostContext), Steinberg::kResultOk); }
    void TearDown() override { controller->terminate(); }

    std::string shown(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue normalized) {
        Steinberg::Vst::String128 text{};
        EXPECT_EQ(controller->getParamStringByValue(id, normalized, text), Steinberg::kResultTrue);
        return ascii(text);
    }

    // Result of typing `text`; `normalized` receives the value on success.
    Steinberg::tresult typed(Steinberg::Vst::ParamID id, const std::string& text,
                             Steinberg::Vst::ParamValue& normalized) {
        std::u16string buffer = utf16(text);
        return controller->getParamValueByString(id, sdkText(buffer), normalized);
    }

    Steinberg::IPtr<Steinberg::FObject> hostContext = Steinberg::owned(new Steinberg::FObject);
    Steinberg::IPtr<PlugController> controller = Steinberg::owned(new PlugController);
};

} // namespace qz::testing
