/*
 * Checks the hashing, encoding and random primitives against known answers, then the two kinds of
 * identity token. A token is a base64url name, an expiry and a signature joined by dots; one kind
 * is signed with a shared secret, the other with a private key and verified with its public half.
 * The token tests issue a good token first and show that it verifies, so that the rejections after
 * it are due to the change made and not to a bad start.
 */
#include "engine/platform/crypto.h"
#include "engine/platform/identity_token.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Crypto, Sha256KnownVectors) {
  struct Case {
    std::string in;
    const char* hex;
  };
  // The 56-byte message leaves no room in its 64-byte block for the padding byte and the 8-byte
  // length, so it needs a second block. The last input is built with an explicit length because it
  // begins with a zero byte, where a plain C string would end.
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
      {std::string("\0\x01\xff", 3), "26a66b061e8f48f39927c312f25293959729eee95978e2892d49d3512a5cc092"},
  };
  for (const auto& c : cases) {
    // The failure message shows the length, as one of the inputs is a million characters long.
    EXPECT_EQ(engine::Sha256Hex(c.in), c.hex) << c.in.size();
    // Hashed in two pieces, split anywhere, it is the same digest.
    for (size_t cut : {size_t{0}, c.in.size() / 2, c.in.size()})
      EXPECT_EQ(engine::Sha256Hex(std::string_view(c.in).substr(0, cut), std::string_view(c.in).substr(cut)), c.hex);
  }
}

TEST(Crypto, HmacSha256Rfc4231) {
  EXPECT_EQ(engine::HmacSha256Hex(std::string(20, '\x0b'), "Hi There"),
            "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7");
  EXPECT_EQ(engine::HmacSha256Hex("Jefe", "what do ya want for nothing?"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
  // Keys longer than the block are hashed first.
  EXPECT_EQ(engine::HmacSha256Hex(std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First"),
            "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54");
  // An empty key and message are valid input and still give a full digest of 32 bytes, or 64 hex
  // digits.
  EXPECT_EQ(engine::HmacSha256Hex("", "").size(), 64u);
}

TEST(Crypto, ConstantTimeEquals) {
  EXPECT_TRUE(engine::ConstantTimeEquals("", ""));
  EXPECT_TRUE(engine::ConstantTimeEquals("abc", "abc"));
  EXPECT_FALSE(engine::ConstantTimeEquals("abc", "abd"));
  // Inputs of different length are unequal even when one is a prefix of the other.
  EXPECT_FALSE(engine::ConstantTimeEquals("abc", "abcd"));
}

TEST(Crypto, RandomHexIsFreshLowercaseHex) {
  std::set<std::string> seen;
  for (int i = 0; i < 16; ++i) {
    std::string h = engine::RandomHex(16);
    // The argument counts bytes, and each byte becomes two hex digits. With 128 random bits per
    // draw, a repeat among sixteen means the source is broken.
    ASSERT_EQ(h.size(), 32u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(h);
  }
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_EQ(engine::RandomHex(0), "");
}

TEST(Crypto, Base64UrlRoundTripAndRejects) {
  struct Case {
    std::string raw;
    const char* enc;
  };
  // Encoding adds no padding. The bytes fb ff bf split into the 6-bit values 62, 63, 62, 63, the
  // two places where the URL alphabet has - and _ in place of + and /.
  const Case cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {std::string("\xfb\xff\xbf", 3), "-_-_"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(engine::Base64UrlEncode(c.raw), c.enc);
    EXPECT_EQ(engine::Base64UrlDecode(c.enc), c.raw) << c.enc;
  }
  // Decoding also takes padding, provided it is the right amount for the length.
  EXPECT_EQ(engine::Base64UrlDecode("Zm8="), "fo");
  EXPECT_EQ(engine::Base64UrlDecode("Zg=="), "f");
  // One lone character holds 6 bits, less than a byte. Zh decodes to f but has non-zero bits left
  // over, so accepting it would give f a second spelling besides Zg. The others use characters
  // from outside the URL alphabet or the wrong amount of padding.
  for (const char* bad : {"Z", "Zm9v+", "Zm/v", "Zh", "Zm8==", "Zg=", "a b"})
    EXPECT_FALSE(engine::Base64UrlDecode(bad).has_value()) << bad;
}

TEST(Crypto, HexRoundTrip) {
  EXPECT_EQ(engine::ToHex(std::string("\x00\xab\x10", 3)), "00ab10");
  // Decoding accepts upper case although ToHex writes lower case; an odd number of digits is
  // rejected.
  EXPECT_EQ(engine::FromHex("00AB10"), std::string("\x00\xab\x10", 3));
  EXPECT_FALSE(engine::FromHex("abc").has_value());
  EXPECT_FALSE(engine::FromHex("zz").has_value());
}

TEST(IdentityToken, VerifiesUntilExpiry) {
  const std::string key = "server-key";
  // The name holds a dot, the token's own separator, as well as a space and non-ASCII bytes. It
  // must come back unchanged, which works because the name is encoded before it is joined to the
  // rest.
  std::string token = engine::IssueIdentityToken("player.42 \xc3\xa9", 1000, key);
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(engine::VerifyIdentityToken(token, key, 999), "player.42 \xc3\xa9");
  // The expiry is exclusive: a token for 1000 is good at 999 and rejected from 1000 on.
  EXPECT_FALSE(engine::VerifyIdentityToken(token, key, 1000).has_value());
  EXPECT_FALSE(engine::VerifyIdentityToken(token, key, 5000).has_value());
}

TEST(IdentityToken, RejectsTamperingWrongKeyAndJunk) {
  const std::string key = "server-key";
  const std::string token = engine::IssueIdentityToken("alice", 1000, key);
  ASSERT_TRUE(engine::VerifyIdentityToken(token, key, 0).has_value());

  // Change every character in turn: each must break verification.
  for (size_t i = 0; i < token.size(); ++i) {
    std::string t = token;
    // An A becomes B and anything else becomes A, so each pass really changes the token. Since a
    // lower-case a turns into A, a mere change of case has to fail too.
    t[i] = t[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(engine::VerifyIdentityToken(t, key, 0).has_value()) << i;
  }
  // A later expiry pasted onto the old signature must not pass.
  std::string extended = engine::Base64UrlEncode("alice") + ".99999" + token.substr(token.rfind('.'));
  EXPECT_FALSE(engine::VerifyIdentityToken(extended, key, 0).has_value());
  // Another player's name with alice's signature.
  std::string swapped = engine::Base64UrlEncode("mallory") + token.substr(token.find('.'));
  EXPECT_FALSE(engine::VerifyIdentityToken(swapped, key, 0).has_value());

  EXPECT_FALSE(engine::VerifyIdentityToken(token, "other-key", 0).has_value());
  // An empty key is refused on both sides: nothing verifies under it, and issuing with it returns
  // an empty token.
  EXPECT_FALSE(engine::VerifyIdentityToken(token, "", 0).has_value());
  EXPECT_EQ(engine::IssueIdentityToken("alice", 1000, ""), "");
  for (const char* junk : {"", ".", "..", "a.b", "YWxpY2U.1000.", "YWxpY2U.x.00"})
    EXPECT_FALSE(engine::VerifyIdentityToken(junk, key, 0).has_value()) << junk;
}

// Tokens signed with an install's own key pair: the backend holds only the public half.
TEST(SignedIdentityToken, VerifiesOnlyUnderItsOwnPublicKeyUntilExpiry) {
  auto pair = engine::MakeIdentityKeyPair();
  auto other = engine::MakeIdentityKeyPair();
  ASSERT_TRUE(pair && other);
  EXPECT_NE(pair->privateKey, other->privateKey);
  // The public key can be derived from the private one; text that is no key yields no value.
  EXPECT_EQ(engine::IdentityPublicKeyOf(pair->privateKey), pair->publicKey);
  EXPECT_FALSE(engine::IdentityPublicKeyOf("not a key").has_value());

  const std::string id = "player.42 \xc3\xa9";
  const std::string token = engine::IssueSignedIdentityToken(id, 1000, pair->privateKey);
  ASSERT_FALSE(token.empty());
  EXPECT_EQ(engine::VerifySignedIdentityToken(token, pair->publicKey, 999), id);
  EXPECT_FALSE(engine::VerifySignedIdentityToken(token, pair->publicKey, 1000).has_value()) << "expired";
  EXPECT_FALSE(engine::VerifySignedIdentityToken(token, other->publicKey, 0).has_value()) << "another key";
  // The public key is no signing key, neither as an Ed25519 key nor as a shared HMAC key.
  EXPECT_FALSE(
      engine::VerifySignedIdentityToken(engine::IssueSignedIdentityToken(id, 1000, pair->publicKey), pair->publicKey, 0)
          .has_value());
  EXPECT_FALSE(
      engine::VerifySignedIdentityToken(engine::IssueIdentityToken(id, 1000, pair->publicKey), pair->publicKey, 0)
          .has_value());
  EXPECT_EQ(engine::IssueSignedIdentityToken(id, 1000, "short"), "");

  for (size_t i = 0; i < token.size(); ++i) {
    std::string t = token;
    t[i] = t[i] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(engine::VerifySignedIdentityToken(t, pair->publicKey, 0).has_value()) << i;
  }
  // The leading dot is kept, so the signature can be appended directly to a forged name and
  // expiry.
  const std::string signature = token.substr(token.rfind('.'));
  // These try a later expiry, another name, added padding, empty parts and a missing signature.
  // The padding case matters because Base64UrlDecode accepts padding in the right amount, yet a
  // token must have a single valid spelling.
  for (const std::string& forged :
       {engine::Base64UrlEncode(id) + ".99999" + signature, engine::Base64UrlEncode("mallory") + ".1000" + signature,
        token + "=", std::string("..."), token.substr(0, token.rfind('.'))})
    EXPECT_FALSE(engine::VerifySignedIdentityToken(forged, pair->publicKey, 0).has_value()) << forged;
  // A malformed public key must give a plain rejection: nothing at all, text too short for a
  // 32-byte key, and characters no key encoding uses.
  for (const char* badKey : {"", "AAAA", "!!!!"})
    EXPECT_FALSE(engine::VerifySignedIdentityToken(token, badKey, 0).has_value()) << badKey;
}

}  // namespace
