#include "sigv4.h"

#include <gtest/gtest.h>

namespace glimor::server::s3 {
namespace {

// The published examples of Signature Version 4: the general test suite's
// "get-vanilla" cases and the S3 developer guide's examples.
const std::string emptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

SigningContext suiteContext() {
  return {{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"},
          "us-east-1",
          "service",
          "20150830T123600Z"};
}

SigningContext s3GuideContext() {
  return {{"AKIAIOSFODNN7EXAMPLE", "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"},
          "us-east-1",
          "s3",
          "20130524T000000Z"};
}

TEST(SignatureV4, TestSuiteGetVanilla) {
  SignedRequest request{
      "GET", "/", {}, {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}}, emptyHash};
  EXPECT_EQ(canonicalRequest(request), "GET\n/\n\nhost:example.amazonaws.com\nx-amz-date:20150830T123600Z\n\n"
                                       "host;x-amz-date\n" +
                                           emptyHash);
  EXPECT_EQ(stringToSign(suiteContext(), canonicalRequest(request)),
            "AWS4-HMAC-SHA256\n20150830T123600Z\n20150830/us-east-1/service/aws4_request\n"
            "bb579772317eb040ac9ed261061d46c1f17a8133879d6129b6e1c25292927e63");
  EXPECT_EQ(authorization(suiteContext(), request),
            "AWS4-HMAC-SHA256 Credential=AKIDEXAMPLE/20150830/us-east-1/service/aws4_request, "
            "SignedHeaders=host;x-amz-date, "
            "Signature=5fa00fa31553b73ebf1942676e86291e8372ff2a2260956d9b8aae1d763fbf31");
}

TEST(SignatureV4, TestSuiteQueryIsSortedByName) {
  SignedRequest request{"GET",
                        "/",
                        {{"Param2", "value2"}, {"Param1", "value1"}},
                        {{"Host", "example.amazonaws.com"}, {"X-Amz-Date", "20150830T123600Z"}},
                        emptyHash};
  EXPECT_EQ(canonicalRequest(request).substr(0, 34), "GET\n/\nParam1=value1&Param2=value2\n");
  EXPECT_NE(authorization(suiteContext(), request)
                .find("Signature=b97d918cfa904a5beff61c982a1b6f458b799221646efd99d3219ec94cdf2500"),
            std::string::npos);
}

TEST(SignatureV4, S3GuideGetObjectWithRange) {
  SignedRequest request{"GET",
                        "/test.txt",
                        {},
                        {{"Host", "examplebucket.s3.amazonaws.com"},
                         {"Range", "bytes=0-9"},
                         {"x-amz-content-sha256", emptyHash},
                         {"x-amz-date", "20130524T000000Z"}},
                        emptyHash};
  EXPECT_EQ(authorization(s3GuideContext(), request),
            "AWS4-HMAC-SHA256 Credential=AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request, "
            "SignedHeaders=host;range;x-amz-content-sha256;x-amz-date, "
            "Signature=f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41");
}

TEST(SignatureV4, S3GuidePutObjectEncodesTheKey) {
  std::string body = "Welcome to Amazon S3.";
  EXPECT_EQ(sha256HexOf(body), "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072");
  SignedRequest request{"PUT",
                        "/" + uriEncode("test$file.text", true),
                        {},
                        {{"Host", "examplebucket.s3.amazonaws.com"},
                         {"Date", "Fri, 24 May 2013 00:00:00 GMT"},
                         {"x-amz-date", "20130524T000000Z"},
                         {"x-amz-storage-class", "REDUCED_REDUNDANCY"},
                         {"x-amz-content-sha256", sha256HexOf(body)}},
                        sha256HexOf(body)};
  EXPECT_EQ(request.path, "/test%24file.text");
  EXPECT_NE(authorization(s3GuideContext(), request)
                .find("Signature=98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd"),
            std::string::npos);
}

TEST(SignatureV4, S3GuideListObjects) {
  SignedRequest request{"GET",
                        "/",
                        {{"max-keys", "2"}, {"prefix", "J"}},
                        {{"Host", "examplebucket.s3.amazonaws.com"},
                         {"x-amz-content-sha256", emptyHash},
                         {"x-amz-date", "20130524T000000Z"}},
                        emptyHash};
  EXPECT_NE(authorization(s3GuideContext(), request)
                .find("Signature=34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7"),
            std::string::npos);
}

TEST(SignatureV4, S3GuidePresignedGet) {
  SignedRequest request{"GET", "/test.txt", {}, {{"Host", "examplebucket.s3.amazonaws.com"}}, ""};
  EXPECT_EQ(presignedQuery(s3GuideContext(), request, 86400),
            "X-Amz-Algorithm=AWS4-HMAC-SHA256"
            "&X-Amz-Credential=AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_request"
            "&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-Amz-SignedHeaders=host"
            "&X-Amz-Signature=aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

TEST(SignatureV4, HeaderValuesAreTrimmedAndRepeatsJoined) {
  SignedRequest request{"GET", "/", {}, {{"My-Header1", "  a   b  c "}, {"my-header1", "d"}}, emptyHash};
  EXPECT_EQ(canonicalRequest(request), "GET\n/\n\nmy-header1:a b c,d\n\nmy-header1\n" + emptyHash);
  EXPECT_EQ(uriEncode("a b/c~é", false), "a%20b%2Fc~%C3%A9");
  EXPECT_EQ(amzTimestamp(1369353600), "20130524T000000Z");
}

} // namespace
} // namespace glimor::server::s3
