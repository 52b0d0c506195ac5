using System;
using System.Collections.Generic;
using System.Runtime.Serialization;

namespace FenraEngine
{
    // Lets the base library's formatter write and read generic lists and dictionaries.
    public class GenericCollectionSurrogateSelector : ISurrogateSelector
    {
        public ISerializationSurrogate GetSurrogate(Type type, StreamingContext context, out ISurrogateSelector selector)
        {
            if (type.IsGenericType)
            {
                Type definition = type.GetGenericTypeDefinition();
                if (definition == typeof(List<>))
                {
                    selector = this;
                    return ListSurrogate.Default;
                }
                if (definition == typeof(Dictionary<,>))
                {
                    selector = this;
                    Type surrogate = typeof(DictionarySurrogate<,>).MakeGenericType(type.GetGenericArguments());
                    return (ISerializationSurrogate)Activator.CreateInstance(surrogate);
                }
            }
            selector = null;
            return null;
        }

        public void ChainSelector(ISurrogateSelector selector)
        {
            throw new NotImplementedException();
        }

        public ISurrogateSelector GetNextSelector()
        {
            throw new NotImplementedException();
        }
    }

    public class ListSurrogate : ISerializationSurrogate
    {
        public static readonly ISerializationSurrogate Default;

        private const string kCount = "_size";
        private const string kItems = "_items";
        private const string kVersion = "_version";

        static ListSurrogate()
        {
            Default = new ListSurrogate();
        }

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            System.Collections.IList list = (System.Collections.IList)obj;
            Type elementType = obj.GetType().GetGenericArguments()[0];
            Array items = Array.CreateInstance(elementType, list.Count);
            list.CopyTo(items, 0);
            info.AddValue(kCount, list.Count);
            info.AddValue(kItems, items, items.GetType());
            info.AddValue(kVersion, 0);
        }

        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context,
                                    ISurrogateSelector selector)
        {
            System.Collections.IList list = (System.Collections.IList)Activator.CreateInstance(obj.GetType());
            int count = info.GetInt32(kCount);
            Type elementType = obj.GetType().GetGenericArguments()[0];
            Array items = (Array)info.GetValue(kItems, elementType.MakeArrayType());
            for (int i = 0; i < count; i++)
                list.Add(items.GetValue(i));
            return list;
        }
    }

    public class DictionarySurrogate<TKey, TValue> : ISerializationSurrogate
    {
        private const string kComparer = "Comparer";
        private const string kPairs = "KeyValuePairs";

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            ((ISerializable)obj).GetObjectData(info, context);
        }

        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context,
                                    ISurrogateSelector selector)
        {
            IEqualityComparer<TKey> comparer =
                (IEqualityComparer<TKey>)info.GetValue(kComparer, typeof(IEqualityComparer<TKey>));
            Dictionary<TKey, TValue> dictionary = new Dictionary<TKey, TValue>(comparer);
            // The dictionary writes its pairs only when it has any; look for them by name rather than by the
            // number of entries, which differs between runtime versions.
            foreach (SerializationEntry entry in info)
            {
                if (entry.Name != kPairs)
                    continue;
                KeyValuePair<TKey, TValue>[] pairs = (KeyValuePair<TKey, TValue>[])entry.Value;
                foreach (KeyValuePair<TKey, TValue> pair in pairs)
                    dictionary.Add(pair.Key, pair.Value);
            }
            return dictionary;
        }
    }
}
