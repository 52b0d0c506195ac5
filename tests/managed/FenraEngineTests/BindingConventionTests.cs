using System;
using FenraEngine;

namespace FenraEngineTests
{
    public static class BindingConventionTests
    {
        [Test]
        public static void LongFenraExceptionMessageIsCut()
        {
            string message = new string('x', 6000);
            FenraException e = Assert.Throws<FenraException>(() => NativeHooks.RaiseFenraException(message),
                                                             "a binding raises FenraException");
            Assert.AreEqual(5119, e.Message.Length, "the message holds at most 5119 bytes");
            Assert.AreEqual(message.Substring(0, 5119), e.Message, "the message is the start of the text");
        }

        [Test]
        public static void ShortFenraExceptionMessageArrivesWhole()
        {
            FenraException e = Assert.Throws<FenraException>(() => NativeHooks.RaiseFenraException("Tag: x is not defined!"),
                                                             "a binding raises FenraException");
            Assert.AreEqual("Tag: x is not defined!", e.Message, "the message is unchanged");
        }

        [Test]
        public static void NullReferenceFromEngineHasEmptyMessage()
        {
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => NativeHooks.RaiseNullReference(),
                                                                             "a binding raises NullReferenceException");
            Assert.AreEqual("", e.Message, "the engine's null-reference exception has an empty message");
        }

        [Test]
        public static void CodeAfterRaisingBindingDoesNotRun()
        {
            bool reached = false;
            try
            {
                NativeHooks.RaiseNullReference();
                reached = true;
            }
            catch (NullReferenceException)
            {
            }
            Assert.IsFalse(reached, "the exception is thrown as the binding returns");
        }

        [Test]
        public static void StringsCrossBothWays()
        {
            string[] cases = { "", "hi", new string('a', 256), new string('b', 257), "gr\u00fc\u00dfe \u65e5\u672c", "\ud83d\ude00 emoji" };
            foreach (string text in cases)
                Assert.AreEqual(text, NativeHooks.RoundTripString(text), "round trip of a " + text.Length + "-unit string");
        }

        [Test]
        public static void TagNames()
        {
            Assert.AreEqual(0, NativeHooks.TagOf("Untagged"), "a built-in tag");
            Assert.AreEqual(5, NativeHooks.TagOf("MainCamera"), "a built-in tag");
            FenraException e = Assert.Throws<FenraException>(() => NativeHooks.TagOf("Nope"), "an unknown tag");
            Assert.AreEqual("Tag: Nope is not defined!", e.Message, "names the tag");
        }

        [Test]
        public static void LayerNames()
        {
            Assert.AreEqual("Ignore Raycast", LayerMask.LayerToName(2), "a built-in layer");
            Assert.AreEqual(4, LayerMask.NameToLayer("Water"), "by name");
            Assert.AreEqual(-1, LayerMask.NameToLayer("Nope"), "an unknown name");
            Assert.AreEqual(-1, LayerMask.NameToLayer(null), "no name");
            Assert.AreEqual("", LayerMask.LayerToName(3), "an unnamed layer");
            Assert.AreEqual("", LayerMask.LayerToName(32), "past the last layer");
            Assert.AreEqual("", LayerMask.LayerToName(-1), "before the first");
        }

        [Test]
        public static void NullStringsBecomeEmpty()
        {
            Assert.AreEqual("", NativeHooks.RoundTripString(null), "a null managed string reads as empty");
            Assert.AreEqual("", NativeHooks.StringFromNullText(), "a null native text becomes the empty string");
        }
    }
}
