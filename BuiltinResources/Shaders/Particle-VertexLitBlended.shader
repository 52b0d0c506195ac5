// Particles lit by the scene's lights per vertex, the vertex colour taking the material's ambient and diffuse
// part, blended over the scene by the texture's alpha. Both sides, no depth writes.
Shader "Fenra/Particle VertexLit Blended" {
	Properties {
		_EmisColor ("Emissive Color", Color) = (0.2,0.2,0.2,0)
		_MainTex ("Particle Texture", 2D) = "white" {}
	}
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" "RenderType" = "Transparent" }
		Pass {
			Tags { "LightMode" = "Vertex" }
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			Lighting On
			Material { Emission [_EmisColor] }
			ColorMaterial AmbientAndDiffuse
			SetTexture [_MainTex] { combine primary * texture }
		}
	}
}
