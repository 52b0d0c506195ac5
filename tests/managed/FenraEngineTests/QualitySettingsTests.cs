using FenraEngine;

namespace FenraEngineTests
{
    // FenraEngine.QualitySettings over the engine's quality settings manager and the preferences it keeps.
    public static class QualitySettingsTests
    {
        [Test]
        public static void TheLevelIsClampedStepwiseAndKept()
        {
            QualityLevel original = QualitySettings.currentLevel;
            try
            {
                QualitySettings.currentLevel = (QualityLevel)9;
                Assert.AreEqual(QualityLevel.Fantastic, QualitySettings.currentLevel, "9 is clamped to 5");
                Assert.AreEqual(5, NativeHooks.NativePreferenceInt("FenraGraphicsQuality", -1), "and kept");
                QualitySettings.IncreaseLevel();
                Assert.AreEqual(QualityLevel.Fantastic, QualitySettings.currentLevel, "no level above 5");

                QualitySettings.currentLevel = QualityLevel.Fastest;
                QualitySettings.DecreaseLevel();
                Assert.AreEqual(QualityLevel.Fastest, QualitySettings.currentLevel, "no level below 0");
                QualitySettings.IncreaseLevel();
                Assert.AreEqual(QualityLevel.Fast, QualitySettings.currentLevel, "one up");
                Assert.AreEqual(1, NativeHooks.NativePreferenceInt("FenraGraphicsQuality", -1), "stepping keeps it too");
                QualitySettings.currentLevel = (QualityLevel)(-3);
                Assert.AreEqual(QualityLevel.Fastest, QualitySettings.currentLevel, "-3 is clamped to 0");
            }
            finally
            {
                QualitySettings.currentLevel = original;
            }
        }

        [Test]
        public static void TheCurrentLevelsValuesAreStoredInTheirRange()
        {
            QualityLevel original = QualitySettings.currentLevel;
            QualitySettings.currentLevel = QualityLevel.Good;
            // The level's own values go back afterwards: the tests after this one run on it (its vertical sync
            // would pace every later frame to the display's rate).
            int cascades0 = QualitySettings.shadowCascades;
            int samples0 = QualitySettings.antiAliasing;
            int queued0 = QualitySettings.maxQueuedFrames;
            int syncs0 = QualitySettings.vSyncCount;
            ShadowProjection projection0 = QualitySettings.shadowProjection;
            float distance0 = QualitySettings.shadowDistance;
            int lights0 = QualitySettings.pixelLightCount;
            bool vegetation0 = QualitySettings.softVegetation;
            try
            {
                int[,] cascades = { { 3, 2 }, { 0, 1 }, { -4, 1 }, { 1, 1 }, { 2, 2 }, { 4, 4 }, { 8, 4 }, { 100, 4 } };
                for (int i = 0; i < cascades.GetLength(0); i++)
                {
                    QualitySettings.shadowCascades = cascades[i, 0];
                    Assert.AreEqual(cascades[i, 1], QualitySettings.shadowCascades, "cascades " + cascades[i, 0]);
                }
                int[,] samples = { { 3, 2 }, { 16, 8 }, { 1, 0 }, { 4, 4 }, { 7, 4 }, { 0, 0 } };
                for (int i = 0; i < samples.GetLength(0); i++)
                {
                    QualitySettings.antiAliasing = samples[i, 0];
                    Assert.AreEqual(samples[i, 1], QualitySettings.antiAliasing, "anti-aliasing " + samples[i, 0]);
                }
                int[,] queued = { { 25, 10 }, { 12, 10 }, { -7, -1 }, { -5, -1 }, { 3, 3 } };
                for (int i = 0; i < queued.GetLength(0); i++)
                {
                    QualitySettings.maxQueuedFrames = queued[i, 0];
                    Assert.AreEqual(queued[i, 1], QualitySettings.maxQueuedFrames, "queued frames " + queued[i, 0]);
                }
                QualitySettings.maxQueuedFrames = -1;
                int[,] syncs = { { 5, 2 }, { -1, 0 }, { 1, 1 } };
                for (int i = 0; i < syncs.GetLength(0); i++)
                {
                    QualitySettings.vSyncCount = syncs[i, 0];
                    Assert.AreEqual(syncs[i, 1], QualitySettings.vSyncCount, "vertical sync " + syncs[i, 0]);
                }

                QualitySettings.shadowProjection = (ShadowProjection)(-2);
                Assert.AreEqual(ShadowProjection.CloseFit, QualitySettings.shadowProjection, "0 for 0 and below");
                QualitySettings.shadowProjection = (ShadowProjection)7;
                Assert.AreEqual(ShadowProjection.StableFit, QualitySettings.shadowProjection, "1 above 0");
                QualitySettings.shadowDistance = -10.0f;
                Assert.AreEqual(0.0f, QualitySettings.shadowDistance, "no negative distance");
                QualitySettings.shadowDistance = 42.5f;
                Assert.AreEqual(42.5f, QualitySettings.shadowDistance, "a distance");
                QualitySettings.pixelLightCount = -3;
                Assert.AreEqual(-3, QualitySettings.pixelLightCount, "stored unchecked");
                QualitySettings.softVegetation = true;
                Assert.IsTrue(QualitySettings.softVegetation, "soft vegetation");

                QualitySettings.currentLevel = QualityLevel.Beautiful;
                Assert.IsFalse(QualitySettings.pixelLightCount == -3, "each level has its own values");
            }
            finally
            {
                QualitySettings.currentLevel = QualityLevel.Good;
                QualitySettings.shadowCascades = cascades0;
                QualitySettings.antiAliasing = samples0;
                QualitySettings.maxQueuedFrames = queued0;
                QualitySettings.vSyncCount = syncs0;
                QualitySettings.shadowProjection = projection0;
                QualitySettings.shadowDistance = distance0;
                QualitySettings.pixelLightCount = lights0;
                QualitySettings.softVegetation = vegetation0;
                QualitySettings.currentLevel = original;
            }
        }

        [Test]
        public static void TheGlobalTextureSettings()
        {
            int limit = QualitySettings.masterTextureLimit;
            AnisotropicFiltering filtering = QualitySettings.anisotropicFiltering;
            try
            {
                QualitySettings.masterTextureLimit = 1;
                Assert.AreEqual(1, QualitySettings.masterTextureLimit, "the texture limit");
                QualitySettings.anisotropicFiltering = AnisotropicFiltering.ForceEnable;
                Assert.AreEqual(AnisotropicFiltering.ForceEnable, QualitySettings.anisotropicFiltering, "forced on");
            }
            finally
            {
                QualitySettings.masterTextureLimit = limit;
                QualitySettings.anisotropicFiltering = filtering;
            }
        }
    }
}
