/*
 * Checks the reading of minisign keys, the verification of signatures and the comparison of the
 * signed version with the feed's. MinisignSigner makes a fresh key pair and signature files whose
 * parts can be spoiled one at a time. A good signature yields its trusted comment, which
 * check_signed_version then searches for the version. The last test exchanges files with the
 * minisign program, which must be installed.
 */
#include "core/minisign.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/base64.hpp"
#include "minisign_signer.hpp"
#include "test_files.hpp"
#include "temp_folder.hpp"

namespace kivrana {
namespace {

// Only a view: the text must stay alive while the span is in use.
std::span<const unsigned char> bytes(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// The literal is split because E is a hex digit and would otherwise be read as part of the \x7f
// escape.
constexpr std::string_view kPackage = "\x7f" "ELF a package of some bytes";
constexpr const char* kComment = "timestamp:1766100000\tfile:kivrana\tversion:1.20.0";

TEST(Minisign, ReadsTheKeySetting) {
  const MinisignSigner signer;
  const auto key = parse_minisign_key(signer.public_key_setting());
  ASSERT_TRUE(key.ok()) << key.error();
  EXPECT_EQ(std::string(key->key_id.begin(), key->key_id.end()), signer.key_id());

  // A key is "Ed", 8 bytes of id and 32 of key. The bad ones are not Base64, lack the comment
  // line, carry another algorithm, are one byte short, or open with the wrong comment.
  for (const std::string& bad : {std::string("not base64!"), base64_of(signer.key_line()),
                                base64_of("untrusted comment: x\n" + base64_of("Xx" + std::string(40, 'k')) + "\n"),
                                base64_of("untrusted comment: x\n" + base64_of("Ed" + std::string(39, 'k')) + "\n"),
                                base64_of("comment\n" + signer.key_line() + "\n")})
    EXPECT_FALSE(parse_minisign_key(bad).ok()) << bad;
}

TEST(Minisign, GoodSignaturesInBothFormsAnswerTheTrustedComment) {
  const MinisignSigner signer;
  const MinisignKey key = *parse_minisign_key(signer.public_key_setting());
  // "ED" signs a 64-byte hash of the package, "Ed" the package itself.
  for (const char* algorithm : {"ED", "Ed"}) {
    const auto comment = verify_minisign(key, signer.sign(kPackage, kComment, algorithm), bytes(kPackage));
    ASSERT_TRUE(comment.ok()) << algorithm << ": " << comment.error();
    EXPECT_EQ(*comment, kComment);
  }
}

TEST(Minisign, RefusesEverySpoiledPart) {
  const MinisignSigner signer;
  const MinisignKey key = *parse_minisign_key(signer.public_key_setting());
  const SignatureParts good = signer.sign_parts(kPackage, kComment);
  // The unspoiled signature must pass first, or the refusals below would prove nothing about the
  // single change each makes.
  ASSERT_TRUE(verify_minisign(key, good.file_base64(), bytes(kPackage)).ok());

  std::string flipped_package(kPackage);
  flipped_package[5] ^= 1;
  EXPECT_FALSE(verify_minisign(key, good.file_base64(), bytes(flipped_package)).ok());

  struct Case {
    const char* what;
    SignatureParts parts;
  };
  std::vector<Case> cases;
  // Works on a fresh copy of the good parts each time, so changes do not add up.
  auto spoil = [&](const char* what, auto change) {
    SignatureParts parts = good;
    change(parts);
    cases.push_back({what, parts});
  };
  spoil("flipped signature byte", [](SignatureParts& p) { p.signature[7] ^= 1; });
  spoil("flipped global signature byte", [](SignatureParts& p) { p.global_signature[0] ^= 1; });
  // Neither signature covers the key id, so only comparing it with the key's own id can refuse
  // this.
  spoil("other key id", [](SignatureParts& p) { p.key_id[0] ^= 1; });
  // Turns version 1.20.0 into 1.20.1. The package signature still holds; the global one, made over
  // signature and comment, does not.
  spoil("tampered trusted comment", [](SignatureParts& p) { p.trusted_comment.back() = '1'; });
  spoil("unknown algorithm", [](SignatureParts& p) { p.algorithm = "EE"; });
  // The signature was made over the hash but is now checked against the package bytes.
  spoil("prehashed marked as legacy", [](SignatureParts& p) { p.algorithm = "Ed"; });
  spoil("short signature", [](SignatureParts& p) { p.signature.pop_back(); });
  // Its signatures are valid under its own key and the id matches, so the check against the public
  // key itself must refuse them.
  const MinisignSigner impostor = signer.with_same_id();
  cases.push_back({"other key with the same id", impostor.sign_parts(kPackage, kComment)});
  for (const auto& c : cases) EXPECT_FALSE(verify_minisign(key, c.parts.file_base64(), bytes(kPackage)).ok()) << c.what;

  for (const std::string& bad : {std::string("%%%"), base64_of("just one line\n"), std::string()})
    EXPECT_FALSE(verify_minisign(key, bad, bytes(kPackage)).ok()) << bad;
}

TEST(Minisign, TheSignedVersionMustBeTheFeedsVersion) {
  struct Case {
    const char* comment;
    bool accepted;
  } cases[] = {
      {"timestamp:1766100000\tfile:kivrana\tversion:1.20.0", true},
      {"version:1.20.0", true},
      {"timestamp:1766100000\tversion:1.19.0", false},
      {"timestamp:1766100000\tversion:1.20.0-rc.1", false},
      {"timestamp:1766100000\tversion:1.20.0 ", false},
      {"timestamp:1766100000\tfile:kivrana", false},
      {"timestamp:1766100000 version:1.20.0", false},
      {"version:1.20.0\tversion:1.19.0", false},
      {"", false},
  };
  // The version must equal the feed's exactly, in a field of its own set off by tabs. A trailing
  // space, a space as separator or a second version field is refused.
  for (const auto& c : cases) EXPECT_EQ(check_signed_version(c.comment, "1.20.0").ok(), c.accepted) << c.comment;
}

// Debian's minisign and this code agree on both forms, in both directions.
TEST(Minisign, AgreesWithTheMinisignTool) {
  const TempFolder dir("kivrana-minisign");
  write_all(dir / "package", kPackage);
  const std::string pub = (dir / "tool.pub").string();
  const std::string sec = (dir / "tool.key").string();
  // -W leaves the secret key without a password, so the tool does not stop to ask for one.
  ASSERT_EQ(std::system(("minisign -G -W -f -p " + pub + " -s " + sec + " >/dev/null").c_str()), 0);
  const MinisignKey tool_key = *parse_minisign_key(base64_of(read_all(pub)));
  // -l makes the tool sign in the legacy form, over the package itself.
  for (const char* legacy : {"", " -l"}) {
    const std::string sig = (dir / "package.minisig").string();
    ASSERT_EQ(std::system(("minisign -S" + std::string(legacy) + " -s " + sec + " -m " + (dir / "package").string() +
                           " -x " + sig + " -t 'file:kivrana\tversion:1.20.0' >/dev/null")
                              .c_str()),
              0);
    // The tool writes plain text, while verify_minisign takes the whole file in Base64, as a feed
    // carries it.
    const auto comment = verify_minisign(tool_key, base64_of(read_all(sig)), bytes(kPackage));
    ASSERT_TRUE(comment.ok()) << legacy << comment.error();
    EXPECT_TRUE(check_signed_version(*comment, "1.20.0").ok()) << *comment;
  }

  const MinisignSigner signer;
  write_all(dir / "ours.pub", signer.public_key_file());
  for (const char* algorithm : {"ED", "Ed"}) {
    // The reverse step: sign returns Base64, which is decoded into the plain file the tool reads.
    write_all(dir / "ours.minisig", *decode_base64(signer.sign(kPackage, kComment, algorithm)));
    // The tool exits with 0 only when it accepts the signature.
    EXPECT_EQ(std::system(("minisign -V -q -p " + (dir / "ours.pub").string() + " -m " + (dir / "package").string() +
                           " -x " + (dir / "ours.minisig").string())
                              .c_str()),
              0)
        << algorithm;
  }
}

}  // namespace
}  // namespace kivrana
