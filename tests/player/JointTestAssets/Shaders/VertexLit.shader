// Only a vertex-lit subshader: the device's fixed-function lighting with the albedo as diffuse and ambient colour.
Shader "Test/Vertex Lit" {
	Properties {
		_Color ("Albedo", Color) = (1,1,1,1)
	}
	SubShader {
		Pass {
			Tags { "LightMode" = "Vertex" }
			Material { Diffuse [_Color] Ambient [_Color] }
			Lighting On
		}
	}
}
