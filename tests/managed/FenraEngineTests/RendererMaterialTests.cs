using System;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraEngineTests
{
    // FenraEngine.Renderer, Material, Shader and MaterialPropertyBlock over the engine's renderers and materials.
    public static class RendererMaterialTests
    {
        private const int kMeshRendererClassID = 23;

        private const string kTinted = @"Shader ""Test/Tinted"" {
	Properties {
		_Color (""Color"", Color) = (1,1,1,1)
		_Glossy (""Glossy"", Float) = 0.5
		_MainTex (""Base"", 2D) = ""white"" {}
	}
	SubShader { Pass { SetTexture [_MainTex] { constantColor [_Color] combine texture * constant } } }
}";

        private static Renderer AddRenderer(TestScene scene, string name)
        {
            return (Renderer)NativeHooks.AddStandInComponent(scene.Make(name), kMeshRendererClassID);
        }

        [Test]
        public static void MaterialOfARendererWithoutMaterialsIsItsOwnDefaultCopy()
        {
            using (TestScene scene = new TestScene())
            {
                NativeHooks.SetUpBuiltinResources();
                Renderer renderer = AddRenderer(scene, "Box");
                renderer.sharedMaterials = new Material[0];
                Assert.IsTrue(renderer.sharedMaterial == null, "no slots: no shared material");

                Material own = renderer.material;
                Assert.IsTrue(own != null, "never null");
                Assert.AreEqual("Default-Diffuse (Instance)", own.name, "a copy of the built-in material");
                Assert.AreEqual(renderer.GetInstanceID(), RenderingHooks.MaterialOwner(own), "owned by the renderer");
                Assert.AreEqual(1, renderer.sharedMaterials.Length, "one slot now");
                Assert.IsTrue(renderer.material == own, "the same copy read twice");
                Assert.IsTrue(renderer.sharedMaterial == own, "and it is the shared material now");
            }
        }

        [Test]
        public static void MaterialCopiesTheSharedMaterialOnlyForThatRenderer()
        {
            using (TestScene scene = new TestScene())
            {
                Material shared = new Material(kTinted);
                shared.name = "Paint";
                shared.color = Color.white;
                Renderer first = AddRenderer(scene, "First");
                Renderer second = AddRenderer(scene, "Second");
                first.sharedMaterial = shared;
                second.sharedMaterial = shared;

                Material own = first.material;
                Assert.AreEqual("Paint (Instance)", own.name, "named after the shared one");
                own.color = Color.red;
                Assert.IsTrue(shared.color == Color.white, "the shared material keeps its colour");
                Assert.IsTrue(second.sharedMaterial == shared, "the other renderer keeps the shared material");
                Assert.IsTrue(first.materials[0] == own, "materials gives the same copy");
                Object.DestroyImmediate(own);
                Object.DestroyImmediate(shared);
            }
        }

        [Test]
        public static void SlotsFollowTheArraysAndSubsetIndices()
        {
            using (TestScene scene = new TestScene())
            {
                Material shared = new Material(kTinted);
                Renderer renderer = AddRenderer(scene, "Box");
                renderer.sharedMaterials = new[] { shared, null, shared };
                Material[] slots = renderer.sharedMaterials;
                Assert.IsTrue(slots.Length == 3 && slots[0] == shared && slots[1] == null, "the array's slots");
                renderer.material = null;
                Assert.AreEqual(3, renderer.sharedMaterials.Length, "setting null keeps the slots");
                Assert.IsTrue(renderer.sharedMaterial == null, "and empties slot 0");

                NullReferenceException raised = Assert.Throws<NullReferenceException>(
                    () => renderer.sharedMaterials = null, "a null array");
                Assert.AreEqual("material array is null", raised.Message, "with its message");

                renderer.sharedMaterial = shared;
                renderer.sharedMaterials = new[] { shared };
                renderer.SetSubsetIndex(3, 1);
                Assert.AreEqual(4, renderer.sharedMaterials.Length, "subset index 3 grows one slot to four");
                Assert.Throws<IndexOutOfRangeException>(() => renderer.SetSubsetIndex(-1, 0), "a negative slot");
                Assert.AreEqual(4, renderer.sharedMaterials.Length, "and it changed nothing");
                Assert.IsFalse(renderer.isPartOfStaticBatch, "never statically batched");
                Assert.AreEqual(0, renderer.staticBatchIndex, "index 0");
                Object.DestroyImmediate(shared);
            }
        }

        [Test]
        public static void LightmapIndexAndRenderWithoutAPass()
        {
            using (TestScene scene = new TestScene())
            {
                Renderer renderer = AddRenderer(scene, "Box");
                int[,] indices = { { 5, 5 }, { 255, -1 }, { -1, -1 }, { 300, -1 }, { -2, -1 } };
                for (int i = 0; i < indices.GetLength(0); i++)
                {
                    renderer.lightmapIndex = indices[i, 0];
                    Assert.AreEqual(indices[i, 1], renderer.lightmapIndex, "index " + indices[i, 0]);
                }
                Assert.AreEqual(2, scene.Count("Lightmap index must be less than 256"), scene.LogText());

                renderer.lightmapTilingOffset = new Vector4(2, 3, 0.5f, 0.25f);
                Assert.IsTrue(renderer.lightmapTilingOffset == new Vector4(2, 3, 0.5f, 0.25f), "tiling and offset");
                renderer.castShadows = false;
                renderer.receiveShadows = false;
                Assert.IsFalse(renderer.castShadows || renderer.receiveShadows, "shadow flags");
                renderer.enabled = false;
                Assert.IsFalse(renderer.enabled, "disabled");
            }
        }

        [Test]
        public static void PassesQueueAndPropertiesByName()
        {
            using (TestScene scene = new TestScene())
            {
                Renderer renderer = AddRenderer(scene, "Box");
                renderer.Render(0);
                Assert.AreEqual(1, scene.Count("Render requires material.SetPass before!"), scene.LogText());

                Material material = new Material(kTinted);
                int passes = material.passCount;
                Assert.IsFalse(material.SetPass(passes), "the pass after the last");
                Assert.IsFalse(material.SetPass(-1), "a negative pass");
                string refused = "Trying to access pass " + passes + ", but material 'Test/Tinted' subshader (0) has only " +
                                 passes + " valid passes.";
                Assert.AreEqual(1, scene.Count(refused), scene.LogText());

                material.renderQueue = 3000;
                Assert.AreEqual(3000, material.renderQueue, "reads back 3000");
                Assert.AreEqual(unchecked((int)0x80000BB8), RenderingHooks.StoredRenderQueue(material), "bit 31 set");

                material.SetVector("_Tint", new Vector4(1, 2, 3, 4));
                Assert.IsTrue(material.GetColor("_Tint") == new Color(1, 2, 3, 4), "a vector is a colour");
                material.SetFloat("_Glossy", 0.75f);
                Assert.AreEqual(0.75f, material.GetFloat("_Glossy"), "a float");
                Assert.AreEqual(0.0f, material.GetFloat("_Absent"), "an absent float reads 0");
                Assert.IsTrue(material.GetMatrix("_Absent") == Matrix4x4.identity, "an absent matrix is the identity");
                material.mainTextureOffset = new Vector2(0.5f, 0.25f);
                Assert.IsTrue(material.mainTextureOffset == new Vector2(0.5f, 0.25f), "the main texture's offset");
                Assert.IsFalse(material.HasProperty("_Unset"), "a name never set");
                material.color = Color.green;
                Assert.IsTrue(material.HasProperty("_Color") && material.color == Color.green, "the main colour");
                Assert.AreEqual(material.GetTag("Queue", true, ""), material.GetTag("Queue", true), "the default tag");
                Assert.Throws<NullReferenceException>(() => material.GetFloat(null), "a null name");

                material.CopyPropertiesFromMaterial(null);
                Assert.AreEqual(1, scene.Count("Trying to copy properties from null material."), scene.LogText());

                Material start = new Material(kTinted);
                Material end = new Material(kTinted);
                start.SetFloat("_Glossy", 0);
                end.SetFloat("_Glossy", 1);
                material.Lerp(start, end, 1.5f);
                Assert.AreEqual(1.0f, material.GetFloat("_Glossy"), "t above 1 gives the end");
                material.Lerp(start, end, -1);
                Assert.AreEqual(0.0f, material.GetFloat("_Glossy"), "t below 0 gives the start");
                Assert.Throws<NullReferenceException>(() => material.Lerp(null, end, 0.5f), "a null start");
                foreach (Material made in new[] { material, start, end })
                    Object.DestroyImmediate(made);
            }
        }

        [Test]
        public static void PropertyNamesInternOnceAndBlocksKeepSixteenFloats()
        {
            int ascii = Shader.PropertyToID("_SomeName");
            Assert.AreEqual(ascii, Shader.PropertyToID("_SomeName"), "the same ID for the same name");
            int wide = Shader.PropertyToID("_Größe");
            Assert.AreEqual(wide, Shader.PropertyToID("_Größe"), "also beyond ASCII");
            Assert.IsTrue(wide != ascii, "two names, two IDs");
            Assert.Throws<NullReferenceException>(() => Shader.PropertyToID(null), "a null name");

            MaterialPropertyBlock block = new MaterialPropertyBlock();
            for (int i = 0; i < 17; i++)
            {
                block.AddFloat("_F" + i, i);
                Assert.AreEqual(Math.Min(i + 1, 16) * 12, RenderingHooks.PropertyBlockBytes(block), "float " + i);
            }
            block.Clear();
            Assert.AreEqual(0, RenderingHooks.PropertyBlockBytes(block), "cleared");
            block.AddMatrix(ascii, Matrix4x4.identity);
            block.AddColor(ascii, Color.red);
            block.AddVector("_V", Vector4.one);
            Assert.AreEqual(72 + 24 + 24, RenderingHooks.PropertyBlockBytes(block), "a matrix and two vectors");

            RenderingHooks.ReleasePropertyBlock(block);
            Assert.Throws<NullReferenceException>(() => block.AddFloat(ascii, 1), "a block given back");
            Assert.Throws<NullReferenceException>(() => block.Clear(), "cleared after it was given back");
        }
    }
}
