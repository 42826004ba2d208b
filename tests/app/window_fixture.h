// A shown main window with a recording dialog host, made anew for each test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <memory>

#include "app/sa.h"
#include "recording_dialogs.h"

namespace kalvaro {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override { Recreate(); }
  void TearDown() override { spec.reset(); }

  void Recreate() {
    spec.reset();
    spec = std::make_unique<TSpec>(dialogs);
    spec->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(spec.get()));
  }

  RecordingDialogs dialogs;
  std::unique_ptr<TSpec> spec;
};

}  // namespace kalvaro
