// The error line for an information file that cannot serve says what is wrong with it.
#include <gtest/gtest.h>

#include <QFile>

#include "TestSupport.h"
#include "platform/Bundle.h"
#include "platform/Log.h"

TEST(BundleInfoFile, TheErrorLineSaysWhatIsWrong) {
    struct Case {
        const char* content;
        const char* said;
    };
    // The arrays are valid JSON of the wrong kind, while the cut-off object and the empty file
    // fail in the parser. The expected text ends at the parenthesis because the parser's own
    // reason follows it.
    const Case cases[] = {
        {"[1, 2]", "holds an array where the information dictionary (a JSON object) is expected"},
        {"[]", "holds an array where the information dictionary (a JSON object) is expected"},
        {"{\"CFBundleVersion\": \"1.0\",", "is not valid JSON ("},
        {"", "is not valid JSON ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        QFile file(mxtest::homeDir() + "/Info.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        platform::LogCapture log;
        platform::Bundle bundle(mxtest::homeDir());
        EXPECT_TRUE(bundle.infoDictionary().isEmpty());
        // Stops the test here if there is no line, because the messages below read lines()[0].
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.contains(c.said)) << log.lines()[0].text;
        // Qt's JSON parser gives this text when parsing succeeded, so it would be a misleading
        // reason for an array.
        EXPECT_FALSE(log.contains("no error occurred")) << log.lines()[0].text;
    }
}
