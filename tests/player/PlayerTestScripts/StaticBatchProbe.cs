using System;
using System.Collections.Generic;
using FenraEngine;
using Object = FenraEngine.Object;

namespace FenraPlayerTests
{
    // On the root of a group of drawn objects: when `combine` is set, Start puts them into one static batch; either
    // way it prints each object's "batch: <name> <vertex count of its mesh> <static batch index>" in name order.
    public class StaticBatchProbe : MonoBehaviour
    {
        public bool combine;

        private void Start()
        {
            if (combine)
                StaticBatchCombiner.CombineRoot(gameObject, true);
            List<MeshFilter> filters = new List<MeshFilter>();
            foreach (Object found in Object.FindObjectsOfType(typeof(MeshFilter)))
            {
                MeshFilter filter = (MeshFilter)found;
                if (filter.transform.IsChildOf(transform))
                    filters.Add(filter);
            }
            filters.Sort((a, b) => string.CompareOrdinal(a.gameObject.name, b.gameObject.name));
            foreach (MeshFilter filter in filters)
                Console.Out.WriteLine("batch: " + filter.gameObject.name + " " + filter.sharedMesh.vertexCount + " " +
                                      filter.renderer.staticBatchIndex);
            Console.Out.Flush();
        }
    }
}
