// The start filter alone in our host natively, with a folder for BMP files and
// short ways to read what the settings window and the panel show.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "testhost/native/native_system_control.h"
#include "start/bitmap_slots.h"
#include "start/file_select_panel.h"
#include "start/range_state_writer.h"
#include "start/resource_ids.h"
#include "start/start_callbacks.h"
#include "start/start_library.h"
#include "tests/support/bmp_fixture.h"
#include "tests/support/temporary_folder.h"
#include "tests/support/test_host.h"

// Gives each test a newly made host with the start filter alone in it, after the library's shared
// state, the memory limit and the native records have been reset. SetUp adds the filter but does
// not initialise it, so a test can put settings in the store first and then drive the host. The
// read helpers look at the live windows, record and check values, so they show the state at the
// moment of the call.
class StartFilterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetStartLibrary();
        native_system::AllowAllMemory();
        native_system::ResetRecords();
        folder = MakeTemporaryFolder("start-filter");
        // A fatal failure here leaves SetUp at once with host and start still null; the test body
        // is then skipped, but TearDown runs all the same.
        ASSERT_FALSE(folder.empty());
        host = std::make_unique<Host>();
        start = host->AddFilter(*StartFilterTable(), "start");
    }
    // The members are destroyed after TearDown, so the library is reset while the host still
    // exists.
    void TearDown() override {
        native_system::AllowAllMemory();
        ResetStartLibrary();
    }

    std::string WriteBmp(const std::string& name, const BmpPicture& picture) {
        return WriteFile(name, MakeBmp(picture));
    }
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    void Store(const std::string& key, const std::string& value) { start->store->Save(key, value); }
    void SetSlot(int32_t slot, const std::string& name, const std::string& path) { SetHostedSlot(slot, name, path); }

    NativeWindow* SettingsWindow() const { return static_cast<NativeWindow*>(start->record.settingsWindow); }
    NativeWindow* Panel() const { return static_cast<NativeWindow*>(StartLibrary.FileSelectPanel); }
    std::string PanelText(int controlId) const {
        NativeWindow* control = NativeSystemFindChild(Panel(), controlId);
        return control ? control->text : "<no control>";
    }
    std::string Label() const { return PanelText(IDC_SLOT_LABEL); }
    // The high word of the parameter is 0, which is BN_CLICKED, so the panel gets what a real
    // button press sends.
    void PressSelectButton() { NativeSystemSendMessage(Panel(), 0x0111 /* WM_COMMAND */, IDC_SELECT_FILE_BUTTON, 0); }

    int32_t Check(int index) const { return start->checkValues[size_t(index)]; }
    std::string CheckName(int index) const { return start->record.checkNames[index]; }

    std::string folder;
    std::unique_ptr<Host> host;
    HostedFilter* start = nullptr;
};
