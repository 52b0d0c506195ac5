using System.Collections.Generic;
using FenraEngine;
using FenraEngineTests;

namespace GameTests
{
    // The game's table of the clips its rules wait on, against the clips of the built data, which the tests' data
    // folder lists as resources by each clip's role.
    public static class ClipTableTests
    {
        /// The test with the built data's resource paths, and without them afterwards.
        private static void WithBuiltResources(System.Action test)
        {
            NativeHooks.UseBuiltResources(true);
            try
            {
                test();
            }
            finally
            {
                NativeHooks.UseBuiltResources(false);
            }
        }

        private static AnimationClip Built(string role)
        {
            return Resources.Load("clips/" + role.ToLowerInvariant(), typeof(AnimationClip)) as AnimationClip;
        }

        [Test]
        public static void EveryClipOfTheTableInTheBuiltDataHasItsLengthAndWrapMode()
        {
            WithBuiltResources(CheckTheTable);
        }

        private static void CheckTheTable()
        {
            // Every role of the table ships its clip: a clip missing from the built data fails here.
            List<string> roles = new List<string>();
            foreach (GameConstants.RuleClip rule in GameConstants.RuleClips)
            {
                Assert.IsFalse(roles.Contains(rule.role), "each role once: " + rule.role);
                roles.Add(rule.role);
                AnimationClip clip = Built(rule.role);
                Assert.IsTrue(clip != null, rule.role + ": its clip is in the built data");
                Assert.AreEqual(rule.name, clip.name, rule.role + ": its name");
                Near.Equal(rule.length, clip.length, 1e-4f, rule.role + ": its length");
                Assert.AreEqual(rule.wrap, clip.wrapMode, rule.role + ": its wrap mode");
            }
            Assert.AreEqual(21, roles.Count, "the table's roles");
        }
    }
}
