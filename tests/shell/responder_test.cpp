/*
 * Checks that a Responder delivers a single reply through the main loop, whichever thread answers,
 * and that failures become a status and a JSON body. Each Responder test passes an optional to
 * answer_into and reads it only after wait_for succeeds, because the reply is not there yet when
 * the call returns.
 */
#include "shell/host_call.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "answers.hpp"

namespace kivrana {
namespace {

TEST(Responder, DeliversTheFirstAnswerLaterOnTheMainLoop) {
  std::optional<HostReply> reply;
  {
    const Responder respond = answer_into(reply);
    // Joining before the next call fixes the order, so "1" is certainly the first answer and "2"
    // the one to be dropped.
    std::thread([respond] { respond(HostReply::json("1")); }).join();
    respond(HostReply::json("2"));
    EXPECT_FALSE(reply) << "never inside the caller's stack";
  }
  ASSERT_TRUE(wait_for(reply));
  EXPECT_EQ(reply->body, "1");
  // Clearing the slot makes a second delivery visible; FALSE keeps each iteration from blocking
  // when nothing is pending.
  reply.reset();
  for (int i = 0; i < 10; ++i) g_main_context_iteration(nullptr, FALSE);
  EXPECT_FALSE(reply) << "one answer only";
}

TEST(Responder, AFailedResultAnswersWithItsCode) {
  std::optional<HostReply> reply;
  answer_into(reply)(Error{"too many images waiting to be decoded", ErrorCode::busy});
  ASSERT_TRUE(wait_for(reply));
  EXPECT_EQ(reply->status, 503);
  EXPECT_EQ(reply->body, R"({"code":"busy","message":"too many images waiting to be decoded"})");
}

TEST(Responder, DroppedUnansweredItAnswersAnInternalError) {
  std::optional<HostReply> reply;
  { const Responder respond = answer_into(reply); }
  // The Responder went out of scope uncalled, so its destruction has to produce this reply.
  ASSERT_TRUE(wait_for(reply));
  EXPECT_EQ(reply->status, 500);
  EXPECT_EQ(reply->body, R"({"code":"internal","message":"the host gave no answer"})");
}

TEST(HostReply, EveryCodeHasItsNameAndStatus) {
  struct Case {
    ErrorCode code;
    const char* name;
    int status;
  } cases[] = {
      {ErrorCode::internal, "internal", 500},   {ErrorCode::bad_request, "bad_request", 400},
      {ErrorCode::not_found, "not_found", 404}, {ErrorCode::refused, "refused", 403},
      {ErrorCode::too_large, "too_large", 413}, {ErrorCode::busy, "busy", 503},
      {ErrorCode::cannot_decode, "cannot_decode", 422}, {ErrorCode::unavailable, "unavailable", 501},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_code_name(c.code), c.name);
    EXPECT_EQ(HostReply::error({"m", c.code}).status, c.status) << c.name;
  }
}

}  // namespace
}  // namespace kivrana
