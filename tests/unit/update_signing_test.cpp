// The vendor's signed control file, as the packer writes it and the shells judge it.
#include "update/update_signing.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/unit/test_bytes.h"
#include "update/update_check.h"

namespace velumbra {
namespace {

using testing::TextBytes;

// Minimal valid fields without a display text; size 3 and the hash both describe the three bytes
// "new".
UpdateControlFields Fields() {
  UpdateControlFields fields;
  fields.version = "1.1.0.0";
  fields.file = "Demo-1.1";
  fields.size = 3;
  fields.sha256 = platform::Sha256(TextBytes("new"));
  fields.notes = {"Faster start"};
  return fields;
}

// SignUpdateControlFile writes the formatter's body followed by the Signature line. That file
// gives an offer under its own public key and kBadSignature under any other.
TEST(UpdateControlSigningTest, TheSignedFileIsAcceptedForItsOwnKeyOnly) {
  const platform::EcP256KeyPair key = platform::GenerateEcP256KeyPair();
  const std::string text = SignUpdateControlFile(Fields(), key);
  EXPECT_TRUE(text.starts_with(FormatUpdateControlBody(Fields()) + "Signature: "));
  const auto judged = JudgeUpdateControlFile(TextBytes(text), key.public_key, "1.0", "http://h/");
  ASSERT_TRUE(judged.offer) << judged.log_line;
  EXPECT_EQ(judged.offer->address, "http://h/Demo-1.1");
  EXPECT_EQ(JudgeUpdateControlFile(TextBytes(text), platform::GenerateEcP256KeyPair().public_key,
                                   "1.0", "http://h/")
                .status,
            UpdateStatus::kBadSignature);
}

// Signing throws std::invalid_argument for a zero size, as the formatter does, and for a pair
// whose public key is not the private key's.
TEST(UpdateControlSigningTest,
     RefusesFieldsTheParserWouldRefuseAndAKeyPairThatDoesNotBelongTogether) {
  const platform::EcP256KeyPair key = platform::GenerateEcP256KeyPair();
  UpdateControlFields empty_file = Fields();
  empty_file.size = 0;
  EXPECT_THROW(SignUpdateControlFile(empty_file, key), std::invalid_argument);

  platform::EcP256KeyPair mixed = key;
  mixed.public_key = platform::GenerateEcP256KeyPair().public_key;
  EXPECT_THROW(SignUpdateControlFile(Fields(), mixed), std::invalid_argument);
}

}  // namespace
}  // namespace velumbra
