using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.OcclusionArea over the engine's component.
    public static class OcclusionAreaTests
    {
        [Test]
        public static void CentreAndSizeStartAsAUnitBoxAndKeepWhatTheyAreGiven()
        {
            using (TestScene scene = new TestScene())
            {
                OcclusionArea area = scene.Make("Courtyard").AddComponent<OcclusionArea>();
                Assert.AreEqual(Vector3.zero, area.center, "a new area's centre");
                Assert.AreEqual(new Vector3(1, 1, 1), area.size, "and size");

                area.center = new Vector3(1.5f, -2, 3);
                area.size = new Vector3(40, 0, -5);
                Assert.AreEqual(new Vector3(1.5f, -2, 3), area.center, "the centre as given");
                Assert.AreEqual(new Vector3(40, 0, -5), area.size, "a zero or negative size is kept as given");
                Assert.IsTrue(area.gameObject.GetComponent<OcclusionArea>() == area, "found on its object");
            }
        }

        [Test]
        public static void ADestroyedAreaRaisesTheNullReference()
        {
            using (TestScene scene = new TestScene())
            {
                OcclusionArea area = scene.Make("Courtyard").AddComponent<OcclusionArea>();
                Object.DestroyImmediate(area);
                Assert.Throws<NullReferenceException>(() => { Vector3 c = area.center; }, "reading the centre");
                Assert.Throws<NullReferenceException>(() => area.size = Vector3.one, "writing the size");
            }
        }
    }
}
