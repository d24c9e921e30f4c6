#[allow(unused_qualifications)]
#[automatically_derived]
impl <E> ::faultline::__private21::Error for Maybe<E> where E: ::faultline::__private21::Error + 'static, Self: ::core::fmt::Debug + ::core::fmt::Display {
    fn source(&self) -> ::core::option::Option<&(dyn ::faultline::__private21::Error + 'static)> {
        use ::faultline::__private21::AsDynError as _;
        ::core::option::Option::Some(self.src.as_ref()? .as_dyn_error())
    }
}
#[allow(unused_qualifications)]
#[automatically_derived]
impl <E> ::core::fmt::Display for Maybe<E> {
    #[allow(clippy::used_underscore_binding)]
    fn fmt(&self, __formatter: &mut ::core::fmt::Formatter) -> ::core::fmt::Result {
        #[allow(unused_variables, deprecated)]
        let Self { src } = self;
        __formatter.write_str("maybe")
    }
}

